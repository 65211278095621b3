#pragma once

// Where the build put the programs under test (set by the build).
inline const wchar_t* const kProgram = KELVORN_PROGRAM;  // the shipped program
inline const wchar_t* const kProbe = KELVORN_PROBE;      // the same window over a stand-in drive
