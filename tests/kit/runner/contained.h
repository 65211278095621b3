// What keeps a run of the kit from being held by what it starts. No crash or critical-error
// dialog comes up (the error mode is inherited by every program started), and each program
// started runs in a job of its own with all that it starts in turn, which ends when the runner
// ends it or ends itself.
#pragma once

#include <windows.h>

#include <string>

// Set once, first thing: inherited by every program the runner starts.
void KeepDialogsOfCrashesAway();

class ContainedProcess {
 public:
  // `ownJob` false starts it as where Windows allows the runner no job to give it (a job of the
  // runner's own that lets nothing break away, before Windows 8): the tests' way to take that
  // path on a Windows that does allow one.
  explicit ContainedProcess(bool ownJob = true) : ownJob_(ownJob) {}
  ContainedProcess(const ContainedProcess&) = delete;
  ContainedProcess& operator=(const ContainedProcess&) = delete;
  ~ContainedProcess();

  // Starts `program` with `commandLine` in `folder`, with `environment` (a Unicode block, or
  // nullptr for the runner's own) and `startup`; false with StartError() when it could not.
  bool Start(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
             wchar_t* environment, const STARTUPINFOW& startup, bool inheritHandles);

  HANDLE Process() const { return process_.hProcess; }
  DWORD Id() const { return process_.dwProcessId; }
  DWORD StartError() const { return startError_; }
  // Whether it runs in a job of its own; where Windows allows no job (a job of the runner's
  // that lets nothing break away, before Windows 8), only the program itself can be ended.
  bool InAJob() const { return job_ != nullptr; }
  bool Ended() const;
  // Waits up to `waitMs` for it to end; true when it has.
  bool WaitForEnd(DWORD waitMs) const;
  DWORD ExitStatus() const;
  // Ends it and everything it started that still runs.
  void EndAll();

 private:
  bool Launch(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
              wchar_t* environment, const STARTUPINFOW& startup, bool inheritHandles, DWORD flags);

  bool ownJob_;
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  DWORD startError_ = 0;
};
