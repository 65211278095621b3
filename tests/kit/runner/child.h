// Runs one of the kit's test programs with its output caught.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "contained.h"

struct ChildRun {
  bool started = false;
  DWORD startError = 0;
  bool finished = false;  // false: ended by the runner after the time it was given
  DWORD exitCode = 0;
  bool contained = true;  // it ran in a job of its own (see ContainedProcess)
  bool watched = true;    // the runner watched it as its debugger (see ContainedProcess)
  bool crashed = false;   // it met a crash, told as it happened, and was ended
  CrashReport crash;
  bool overflowed = false;  // it wrote more than OutputKeeper keeps, and was ended then
  // Its standard output and error together: the last lines of it, and how much it wrote (all of
  // it, up to OutputKeeper's limit, in the file the run was given).
  std::deque<std::string> tail;
  unsigned long long bytes = 0;
};

// The program gets the runner's environment without what changes which tests run or how they
// report (see TestProgramEnvironment), with `environment`'s NAME=value entries added, and runs
// in `folder` (its own where empty). It runs in a job of its own, under the runner as its
// debugger; when it ends, its time is up or it writes more than OutputKeeper keeps, whatever it
// started ends too. All it writes goes to `outputFile` (none where empty), within
// OutputKeeper's bounds. `ownJob`, `watch` and `refusals`: as ContainedProcess takes them.
ChildRun RunCapturing(const std::wstring& program, const std::wstring& arguments,
                      const std::vector<std::wstring>& environment, DWORD timeoutMs,
                      const std::wstring& outputFile = L"", const std::wstring& folder = L"",
                      bool ownJob = true, bool watch = true, Refusals refusals = {});

// The lines of a text, without their ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& text);
