#pragma once

#include <string>

#include "test_files.h"

// The programs under test, found as test_files.h says.
inline const std::wstring kProgram = ShippedProgram();  // the shipped program
inline const std::wstring kProbe = ProbeProgram();      // the same window over a stand-in drive
