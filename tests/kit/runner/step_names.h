// The kit's steps by name: the presses' steps and each test program in each width, and which of
// them a run asks for (`run-tests.exe STEP...`; none: all of them).
#pragma once

#include <string>
#include <vector>

struct Width {
  const wchar_t* name;     // win32 or win64
  const wchar_t* program;  // the shipped program, from the kit's top
  const wchar_t* shown;
};
extern const Width kWidths[2];

// The project's Windows test programs, each a step in each width.
extern const wchar_t* const kTestPrograms[7];

// Every step's name, in the order a whole run takes them.
std::vector<std::wstring> AllSteps();
// Whether `wanted` (empty: all) asks for `step`; a test program's name alone asks for both
// widths, and "step:part" for that step.
bool Wants(const std::vector<std::wstring>& wanted, const std::wstring& step);
// The parts asked for of a step ("e2e_tests-win32:soak"): empty where the whole step is.
std::vector<std::wstring> PartsAsked(const std::vector<std::wstring>& wanted,
                                     const std::wstring& step);
// What `wanted` asks for that names no step, or no part of one.
std::vector<std::wstring> UnknownSteps(const std::vector<std::wstring>& wanted);
