// What the runner reads from its environment and from the system, read whole whatever its
// length, and the settings it takes: how long a press is given to show its message, and how
// much longer every wait is.
#pragma once

#include <windows.h>

#include <string>

// The variable's value; false where it is not set.
bool ReadEnvironment(const wchar_t* name, std::wstring& value);

// The folder for temporary files, ending in a backslash; empty where Windows tells none.
std::wstring TemporaryFolder();

// KELVORN_KIT_ANSWER_SECONDS as the runner takes it: whole seconds from 1 to 3600, in digits
// alone, of any length. False for anything else, which the runner refuses.
bool ParseAnswerSeconds(const std::wstring& text, DWORD& seconds);

// KELVORN_KIT_WAIT_SCALE, likewise: a whole number from 1 to 20.
bool ParseWaitScale(const std::wstring& text, DWORD& scale);
