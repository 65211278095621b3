/*
 * Builds a title in one pass over the path, with no allocation: it finds the last separator, cuts
 * the name and copies it folded.
 */
#include "vcl/app_title.h"
#include "vcl/slice.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cwctype>
#endif

namespace {
bool IsPathSeparator(wchar_t c) {
  return c == L'\\' || c == L'/' || c == L':';
}

wchar_t ToLower(wchar_t c) {
#ifdef _WIN32
  // The system's own fold, so that file names in any script read as Explorer shows them.
  return static_cast<wchar_t>(
      reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
#else
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
#endif
}
}  // namespace

size_t DefaultTitleFromPath(std::wstring_view path, wchar_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  // Scans backwards; a path without a separator ends at 0 and is taken whole as the name.
  size_t nameStart = path.size();
  while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1])) --nameStart;
  std::wstring_view name = Slice(path, nameStart);
  name = Slice(name, 0, name.find(L'.'));
  size_t length = 0;
  for (wchar_t c : name) {
    // Keeps one place for the terminator: a capacity of 4 takes three characters.
    if (length + 1 >= capacity) break;
    out[length] = length == 0 ? c : ToLower(c);
    ++length;
  }
  out[length] = 0;
  return length;
}
