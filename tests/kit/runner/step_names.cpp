/*
 * Builds the list of step names and matches requests against it. A request is a step's full name,
 * or a test program's name without its width, which stands for both widths, and may end in
 * ":part". Wants tells whether a step was asked for, PartsAsked which parts of it, and
 * UnknownSteps which requests are not understood; all three compare through Matches.
 */
#include "step_names.h"

#include <windows.h>

// The names must start with "win": Matches knows a width by the "-win" at the step's last dash.
const Width kWidths[2] = {{L"win32", L"Kelvorn.exe", L"Kelvorn.exe (32-bit)"},
                          {L"win64", L"win64\\Kelvorn.exe", L"win64\\Kelvorn.exe (64-bit)"}};

const wchar_t* const kTestPrograms[7] = {
    L"unit_tests", L"disk_check_tests",        L"real_drive_tests", L"show_message_tests",
    L"form_tests", L"program_resources_tests", L"e2e_tests"};

namespace {
// A step asked for as "step:part" (e2e_tests-win32:high-dpi) asks for that run of it alone.
std::wstring StepOf(const std::wstring& asked) {
  return asked.substr(0, asked.find(L':'));
}

std::wstring PartOf(const std::wstring& asked) {
  const size_t colon = asked.find(L':');
  return colon == std::wstring::npos ? L"" : asked.substr(colon + 1);
}

bool Matches(const std::wstring& askedWithPart, const std::wstring& step) {
  const std::wstring asked = StepOf(askedWithPart);
  if (lstrcmpiW(asked.c_str(), step.c_str()) == 0) return true;
  // In "form_tests-win64" the last dash starts "-win", so "form_tests" asks for it too.
  // "real-drive" has "-dri" there, so "real" does not ask for it.
  const size_t dash = step.rfind(L'-');
  return dash != std::wstring::npos && step.compare(dash, 4, L"-win") == 0 &&
         lstrcmpiW(asked.c_str(), step.substr(0, dash).c_str()) == 0;
}

bool Known(const std::wstring& asked) {
  bool known = false;
  for (const std::wstring& step : AllSteps()) known = known || Matches(asked, step);
  const std::wstring part = PartOf(asked);
  // Looks for the colon rather than for a part, so that "e2e_tests:" is refused: an empty part is
  // none of the four.
  if (known && asked.find(L':') != std::wstring::npos) {
    known = StepOf(asked).compare(0, 9, L"e2e_tests") == 0 &&
            (part == L"main" || part == L"soak" || part == L"monitors" || part == L"high-dpi");
  }
  return known;
}
}  // namespace

std::vector<std::wstring> AllSteps() {
  std::vector<std::wstring> steps = {L"checksums", L"real-drive", L"planted-dlls"};
  for (const Width& width : kWidths) {
    for (const wchar_t* program : kTestPrograms) {
      steps.push_back(std::wstring(program) + L"-" + width.name);
    }
  }
  return steps;
}

bool Wants(const std::vector<std::wstring>& wanted, const std::wstring& step) {
  if (wanted.empty()) return true;
  for (const std::wstring& asked : wanted) {
    if (Matches(asked, step)) return true;
  }
  return false;
}

std::vector<std::wstring> PartsAsked(const std::vector<std::wstring>& wanted,
                                     const std::wstring& step) {
  std::vector<std::wstring> parts;
  for (const std::wstring& asked : wanted) {
    if (!Matches(asked, step)) continue;
    // A request without a part asks for the whole step and outweighs the others. "e2e_tests:main"
    // with "e2e_tests-win32" gives an empty list for e2e_tests-win32, but "main" for
    // e2e_tests-win64.
    if (PartOf(asked).empty()) return {};
    parts.push_back(PartOf(asked));
  }
  return parts;
}

std::vector<std::wstring> UnknownSteps(const std::vector<std::wstring>& wanted) {
  std::vector<std::wstring> unknown;
  for (const std::wstring& asked : wanted) {
    if (!Known(asked)) unknown.push_back(asked);
  }
  return unknown;
}
