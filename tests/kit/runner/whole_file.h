// A file read whole, for the runner's own small files: SHA256SUMS, the kit's files as it checks
// them, the planted DLLs' notes.
#pragma once

#include <string>

// The whole of the file at `path` in `bytes`; false, with `bytes` as it was, where the file
// cannot be opened. A file that another program is writing is read as far as it goes.
bool ReadWhole(const std::wstring& path, std::string& bytes);
