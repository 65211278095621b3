// The title an application has when the program sets none.
#pragma once

#include <cstddef>
#include <string_view>

// The executable's file name without its directory, cut at its first dot, every letter after the
// first in lower case: "C:\Tools\KELVORN.EXE" gives "Kelvorn". Writes a terminated title into
// `out` (cut to fit) and returns its length.
size_t DefaultTitleFromPath(std::wstring_view path, wchar_t* out, size_t capacity);
