// What keeps a run of the kit from being held by what it starts, and what tells a crash the
// moment it happens. No crash or critical-error dialog comes up (the error mode is inherited by
// every program started, where Windows passes it on), each program started runs in a job of its
// own with all that it starts in turn, which ends when the runner ends it or ends itself, and
// each runs under the runner as its debugger: every exception it meets is seen, before any
// handler of its own or of the system's, whatever debugger or error reporting the machine has
// set up.
#pragma once

#include <windows.h>

#include <string>

// Set once, first thing: inherited by every program the runner starts.
void KeepDialogsOfCrashesAway();

// An exception that a watched program met and that counts as a crash: one of the kinds a sound
// program never raises (an access violation, an illegal instruction, a stack overflow, ...),
// whether the program's own handlers or the system's would have swallowed it or not, or any
// exception that nothing handled.
struct CrashReport {
  DWORD code = 0;
  ULONG_PTR address = 0;
  std::wstring module;   // the module that holds the address; empty where none does
  ULONG_PTR offset = 0;  // from the module's start
  // For an access violation: what the program did (0 read, 1 write, 8 execute) and where.
  bool accessKnown = false;
  ULONG_PTR accessKind = 0;
  ULONG_PTR accessAddress = 0;
};

// "0xC0000005 (access violation) at Kelvorn.exe+0x15DC, writing to 0x00000000".
std::wstring CrashText(const CrashReport& crash);

// Whether an exception of this code counts as a crash even where a handler takes it.
bool IsCrashKind(DWORD code);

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
  // Whether the runner watches it as its debugger; where Windows refuses that, only its end is
  // seen.
  bool Watched() const { return watched_; }
  // Whether it is one of the processes of its job (itself, or one it started).
  bool Holds(DWORD processId) const;
  bool Ended() const;
  // Waits up to `waitMs` for it to end; true when it has.
  bool WaitForEnd(DWORD waitMs) const;
  DWORD ExitStatus() const;
  // True once it met a crash (see CrashReport), the first of which Crash() tells.
  bool Crashed() const;
  CrashReport Crash() const;
  // Ends it and everything it started that still runs, and waits up to `waitMs` for it to go.
  void EndAll(DWORD waitMs = 5000);

 private:
  struct Launch;
  static DWORD WINAPI Debugger(void* launch);
  bool StartIn(Launch& launch);
  bool Create(const Launch& launch, DWORD flags);
  void Discard();
  void DebugLoop(HANDLE stop);
  void Note(const DEBUG_EVENT& event);

  bool ownJob_;
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  DWORD startError_ = 0;
  bool watched_ = false;
  HANDLE debugger_ = nullptr;  // the thread that started it and takes its debug events
  HANDLE stop_ = nullptr;      // set when the runner lets go of it
  mutable CRITICAL_SECTION lock_;
  bool lockMade_ = false;
  bool crashed_ = false;
  CrashReport crash_;
};
