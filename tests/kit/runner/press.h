// Starts a Kelvorn program, presses its button once as a click would, reads the message that
// comes up (if one does), dismisses it and closes the window, watching all along whether the
// program still runs, so that a crash is told the moment it happens.
#pragma once

#include <windows.h>

#include <string>

struct PressOutcome {
  bool started = false;
  DWORD startError = 0;
  bool windowFound = false;
  bool crashed = false;   // it ended by itself, before its window was closed ...
  DWORD crashStatus = 0;  // ... with this status
  bool hung = false;      // its window stopped answering after the press while it still ran
  bool message = false;
  std::wstring caption;  // the message's
  std::wstring text;
  bool ended = false;  // after its window was closed
  DWORD exitCode = 0;
  bool contained = true;  // it ran in a job of its own (see ContainedProcess)
};

// `answerWaitMs`: how long the press is given to show a message. The program runs with the
// runner's rights, as the end-to-end tests start it, whatever its manifest asks for.
PressOutcome PressOnce(const std::wstring& program, DWORD answerWaitMs);
