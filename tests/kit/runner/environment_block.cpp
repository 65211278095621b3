#include "environment_block.h"

#include <windows.h>

namespace {
// Whether `entry` sets the variable that `addition` sets; Windows' names ignore letter case.
bool SetsTheSameVariable(const std::wstring& entry, const std::wstring& addition) {
  // The entry must have its own equals sign at the same place, so a longer name with the same
  // start doesn't match. For the addition "PATH=x" that place is 4: "Path=C:\" matches, while
  // "PATHEXT=.EXE" has an E there.
  const size_t name = addition.find(L'=');
  if (name == std::wstring::npos || entry.size() <= name || entry[name] != L'=') return false;
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry.c_str(), static_cast<int>(name),
                        addition.c_str(), static_cast<int>(name)) == CSTR_EQUAL;
}
}  // namespace

namespace {
bool NameStartsWith(const std::wstring& entry, const wchar_t* prefix) {
  const int length = lstrlenW(prefix);
  return static_cast<int>(entry.size()) >= length &&
         CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry.c_str(), length, prefix, length) ==
             CSTR_EQUAL;
}

// Every variable GoogleTest reads (its flags, its sharding, the test bridges of build systems,
// the files it is told to write, the terminal it colours for, where it keeps temporary files),
// and the project's own: a test program takes none of them from the maintainer.
bool ReadByTheTests(const std::wstring& entry) {
  for (const wchar_t* prefix : {L"GTEST_", L"KELVORN_", L"TESTBRIDGE_"}) {
    if (NameStartsWith(entry, prefix)) return true;
  }
  for (const wchar_t* name :
       {L"TEST_TMPDIR=", L"TEST_PREMATURE_EXIT_FILE=", L"XML_OUTPUT_FILE=", L"TERM=", L"TMPDIR="}) {
    if (NameStartsWith(entry, name)) return true;
  }
  return false;
}

std::vector<wchar_t> BlockOf(const wchar_t* inherited, const std::vector<std::wstring>& additions,
                             bool forTests) {
  std::vector<wchar_t> block;
  for (const wchar_t* entry = inherited; entry && *entry; entry += lstrlenW(entry) + 1) {
    const std::wstring line = entry;
    if (forTests && ReadByTheTests(line)) continue;
    bool replaced = false;
    for (const std::wstring& addition : additions)
      replaced = replaced || SetsTheSameVariable(line, addition);
    if (!replaced) block.insert(block.end(), line.c_str(), line.c_str() + line.size() + 1);
  }
  for (const std::wstring& addition : additions) {
    block.insert(block.end(), addition.c_str(), addition.c_str() + addition.size() + 1);
  }
  // An empty block still needs its entry's end and the block's.
  if (block.empty()) block.push_back(0);
  block.push_back(0);
  return block;
}
}  // namespace

std::vector<wchar_t> EnvironmentBlock(const wchar_t* inherited,
                                      const std::vector<std::wstring>& additions) {
  return BlockOf(inherited, additions, false);
}

std::vector<wchar_t> TestProgramEnvironment(const wchar_t* inherited,
                                            const std::vector<std::wstring>& additions) {
  return BlockOf(inherited, additions, true);
}
