// Runs one of the kit's test programs with its output caught, and reads what GoogleTest said of
// each test.
#pragma once

#include <windows.h>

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
  std::string output;  // standard output and error together, as written
};

// `environment`: NAME=value entries added to this program's own environment. The program runs
// in a job of its own; when it ends or its time is up, whatever it started ends too. `ownJob`
// false: as where Windows allows no job (see ContainedProcess), when only the program itself can
// be ended.
ChildRun RunCapturing(const std::wstring& program, const std::wstring& arguments,
                      const std::vector<std::wstring>& environment, DWORD timeoutMs,
                      bool ownJob = true);

// The lines of a text, without their ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& text);

struct TestOutcome {
  enum Result { Passed, Failed, Skipped };
  std::string name;
  Result result = Passed;
  std::vector<std::string> detail;  // what it printed: a failure's message, a skip's reason
};

struct GoogleTestRun {
  std::vector<TestOutcome> tests;
  bool completed = false;  // GoogleTest reached its summary
};

GoogleTestRun ReadGoogleTest(const std::string& output);
