// The modal message dialog: the platform's own message box, so that screen readers and UI
// automation read it as any other.
#pragma once

#include <windows.h>

#include <string_view>

// The code page in which the program holds its texts.
constexpr unsigned kProgramTextCodePage = 936;

// Shows `text` (code page 936) with one OK button and no icon, captioned with the application's
// title, modal to the program's active window and centred on the screen; returns when dismissed.
void ShowMessage(std::string_view text);

// The window a message is modal to: the thread's active window, else the main form (a press
// posted while another program is in front finds no active window of its own).
HWND MessageOwner();

// Converts program text (code page 936) to UTF-16 in `out`, cut to fit, always terminated.
// Returns the number of units written.
size_t ProgramTextToWide(std::string_view text, wchar_t* out, size_t capacity);
