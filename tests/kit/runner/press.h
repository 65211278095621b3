// Starts a Kelvorn program, presses its button once as a click would, reads the message that
// comes up (if one does), dismisses it and closes the window.
#pragma once

#include <windows.h>

#include <string>

struct PressOutcome {
  bool started = false;
  DWORD startError = 0;
  bool windowFound = false;
  bool hung = false;  // stopped answering after the press
  bool message = false;
  std::wstring caption;  // the message's
  std::wstring text;
  bool ended = false;  // after its window was closed
  DWORD exitCode = 0;
};

// `answerWaitMs`: how long the press is given to show a message.
PressOutcome PressOnce(const std::wstring& program, DWORD answerWaitMs);
