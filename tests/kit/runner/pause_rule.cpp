#include "pause_rule.h"

#include <windows.h>

namespace {
bool IsProgram(const std::wstring& program, const wchar_t* name) {
  return lstrcmpiW(program.c_str(), name) == 0;
}

// Whether cmd.exe's command line holds the switch /C (or /c), which makes it run one command and
// end. Quotes may be written as # (run-tests.cmd hands them over so, since a quote cannot pass
// through its own set command).
bool RunsOneCommandAndEnds(const std::wstring& commandLine) {
  for (size_t at = commandLine.find(L'/'); at != std::wstring::npos;
       at = commandLine.find(L'/', at + 1)) {
    if (at + 1 >= commandLine.size() || (commandLine[at + 1] | 0x20) != L'c') continue;
    const bool startsAWord = at == 0 || commandLine[at - 1] == L' ' ||
                             commandLine[at - 1] == L'"' || commandLine[at - 1] == L'#';
    const wchar_t after = at + 2 < commandLine.size() ? commandLine[at + 2] : L' ';
    if (startsAWord && (after == L' ' || after == L'"' || after == L'#')) return true;
  }
  return false;
}
}  // namespace

bool WaitsForAKey(const std::wstring& parent, const std::wstring& grandparent,
                  const std::wstring& hostCommandLine) {
  if (IsProgram(parent, L"explorer.exe")) return true;
  return IsProgram(parent, L"cmd.exe") && IsProgram(grandparent, L"explorer.exe") &&
         RunsOneCommandAndEnds(hostCommandLine);
}
