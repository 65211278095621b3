// Starts a Kelvorn program, presses its button once as a click would, records every window the
// press shows as it comes (and dismisses it) and every process it starts, and closes the window,
// watching all along whether the program still runs or meets a crash, so that either is told
// the moment it happens. What is judged runs from the start until every process of the press
// has ended.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "contained.h"
#include "waits.h"
#include "window_watch.h"

struct PressOutcome {
  bool started = false;
  DWORD startError = 0;
  bool watched = true;  // the runner watched it as its debugger (see ContainedProcess)
  bool crashed = false;
  CrashReport crash;         // what it met, where it was watched ...
  DWORD crashStatus = 0;     // ... and where not, the exception's status it ended on
  bool endedEarly = false;   // it ended by itself before its window was closed ...
  DWORD earlyStatus = 0;     // ... with this status
  bool windowFound = false;  // its window with the button the form describes
  HWND form = nullptr;       // that window
  bool hung = false;         // it did not come back from the press and stopped answering ...
  bool clickTaken = true;    // ... where its button took the click at all
  // Every top-level window it (or any process it started) showed from the click until it
  // ended, in order, and every one that came and went.
  std::vector<SeenWindow> windows;
  // Every process it started, and whether each still ran when it had ended.
  std::vector<JobProcess> processes;
  bool lingered = false;  // one of the windows did not go once dismissed
  bool ended = false;     // after its window was closed
  DWORD exitCode = 0;
  bool contained = true;  // it ran in a job of its own (see ContainedProcess)
  std::wstring ranOut;    // the wait that ran out, as WaitText tells it
  std::wstring title;     // the caption its messages take: the program's file name, by the rule
};

// The program runs with the runner's rights, as the end-to-end tests start it, whatever its
// manifest asks for; `watch` false: with no debugger attached, as a user's double-click runs it.
PressOutcome PressOnce(const std::wstring& program, const Waits& waits, bool watch);

// A program pressed twice at once: as a user's double-click runs it, which is the press its
// user sees, and under the runner as its debugger, which tells a crash where it happened even
// where a handler swallows it. Both must hold.
struct Presses {
  PressOutcome asAUser;
  PressOutcome watched;
};
Presses PressAsAUserAndWatched(const std::wstring& program, const Waits& waits);

// Each program pressed so, all side by side: the presses' outcomes, in the programs' order.
std::vector<Presses> PressAll(const std::vector<std::wstring>& programs, const Waits& waits);

// The title a program's message dialogs take where it sets none: its file name without its
// folder, cut at the first dot, every letter after the first in lower case.
std::wstring DefaultTitle(const std::wstring& program);
