// What keeps a run of the kit from being held by what it starts, and what tells a crash the
// moment it happens. No crash or critical-error dialog comes up (the error mode is inherited by
// every program started, where Windows passes it on), each program started runs in a job of its
// own with all that it starts in turn, which ends when the runner ends it or ends itself, and
// each may run under the runner as its debugger: then every exception it meets is seen, before
// any handler of its own or of the system's, whatever debugger or error reporting the machine
// has set up.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Set once, first thing: inherited by every program the runner starts.
void KeepDialogsOfCrashesAway();

// An exception that a watched program met and that counts as a crash (see ContainedProcess).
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

// Whether an exception of this code is one a sound program never raises (an access violation,
// an illegal instruction, a stack overflow, heap corruption, a fail-fast exit, ...).
bool IsCrashKind(DWORD code);

// Whether an exception counts as a crash: one of a crash's kinds raised in the program's own
// code, whether its own handlers or the system's would go on to swallow it or not; or any
// exception that nothing handled. One of a crash's kinds that a module not the program's own
// raises and handles itself (a system DLL probing memory, security software hooked into every
// process) is not.
bool CountsAsACrash(DWORD code, bool firstChance, bool inTheProgramsOwnCode);

// A process a program started, or one that one of those started in turn.
struct JobProcess {
  DWORD id = 0;
  std::wstring name;  // its file name, where it could be read
  bool running = false;
  // Started away from the program's job, as a double-clicked program may start one: found by
  // whose child it is, since no job tells of it.
  bool away = false;
};

// What Windows may refuse the runner, made to happen where it would not: the tests' way to take
// each of those paths on a Windows that allows what they stand for.
struct Refusals {
  bool debuggerThread = false;  // the thread that would start and watch the program
  bool job = false;      // joining the job, as a job of the runner's own that lets nothing break
                         // away refuses it, and any job does before Windows 8
  bool jobNews = false;  // the port that tells each process joining the job
  DWORD debugging = 0;   // the start under the runner's debugger, failing with this error
};

class ContainedProcess {
 public:
  // `ownJob` false starts it as where Windows allows the runner no job to give it; `watch` false
  // starts it as a user's double-click does, with no debugger attached.
  explicit ContainedProcess(bool ownJob = true, bool watch = true, Refusals refusals = {})
      : ownJob_(ownJob), watch_(watch), refusals_(refusals) {}
  ContainedProcess(const ContainedProcess&) = delete;
  ContainedProcess& operator=(const ContainedProcess&) = delete;
  ~ContainedProcess();

  // Starts `program` with `commandLine` in `folder`, with `environment` (a Unicode block, or
  // nullptr for the runner's own) and `startup`; false with StartError() when it could not, and
  // then nothing of it is left.
  bool Start(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
             wchar_t* environment, const STARTUPINFOW& startup, bool inheritHandles);

  // Set before Start: the debugger watches every process the program starts too, so that each
  // is known from its start, however soon it ends and in whatever job, or none, it runs. The
  // runner's debugger is then theirs as well, so not for programs that debug their own.
  void AlsoWatchWhatItStarts() { watchStarted_ = true; }

  HANDLE Process() const { return process_.hProcess; }
  DWORD Id() const { return process_.dwProcessId; }
  DWORD StartError() const { return startError_; }
  // Whether it runs in a job of its own; where Windows allows no job (a job of the runner's
  // that lets nothing break away, before Windows 8), only the program itself can be ended.
  bool InAJob() const { return job_ != nullptr; }
  // Whether the runner watches it as its debugger: always where asked, but for a 64-bit
  // program started by a 32-bit runner, which Windows lets no 32-bit debugger watch. Where
  // Windows refuses the debugger anything else, it is not started unwatched in its place: the
  // start fails with Windows' error.
  bool Watched() const { return watched_; }
  // Whether it is itself or one of the processes it started (see OthersOfItsJob), now or before.
  bool Holds(DWORD processId);
  // Looks for what it started since it last looked: its job tells of each process that joins
  // it as it comes, but a process started away from the job (or by a program that has no job)
  // only shows as a child of one of them, so that is looked for at most every second.
  void LookAround();
  // Whose of its processes a thread was, from what was learnt of it while it ran (every thread
  // of a watched program, and those that ran when its processes were last looked for); 0 where
  // it is not known as one of theirs. A window gone with its thread is put down to its process
  // so, when the system no longer knows the thread.
  DWORD ProcessOfThread(DWORD threadId) const;
  // Every process it started other than itself, in its job or away from it, and those started
  // by those in turn, in the order they were found, and whether each still runs.
  std::vector<JobProcess> OthersOfItsJob();
  // Whether it has ended; where it is watched, only once the debugger has heard all it met, so
  // that a crash it met just before its end is known with it.
  bool Ended() const;
  // Waits up to `waitMs` for it to end (see Ended); true when it has.
  bool WaitForEnd(DWORD waitMs) const;
  DWORD ExitStatus() const;
  // True once it met a crash (see CountsAsACrash), the first of which Crash() tells.
  bool Crashed() const;
  CrashReport Crash() const;
  // Ends it and everything it started that still runs, and waits up to `waitMs` for it to go.
  void EndAll(DWORD waitMs = 5000);

 private:
  struct Launch;
  struct Module {
    ULONG_PTR base = 0;
    ULONG_PTR size = 0;
    std::wstring name;
  };
  static DWORD WINAPI Debugger(void* launch);
  bool StartIn(Launch& launch);
  bool Create(const Launch& launch, DWORD flags);
  bool Join(HANDLE process);
  void Discard();
  void DebugLoop(HANDLE stop);
  void Note(const DEBUG_EVENT& event);
  void Loaded(HANDLE file, void* base, void* imageName, bool unicode);
  const Module* ModuleAt(ULONG_PTR address) const;
  void TakeJobNews();
  void Joined(DWORD id);
  void FindThoseStartedAway(bool now);
  bool FromOneOfIts(DWORD processId);
  void Adopt(DWORD id, HANDLE process, const std::wstring& name);
  void TakeDebuggerNews();
  bool Knows(DWORD processId) const;
  HANDLE HandleOf(DWORD processId) const;
  void EndThoseStartedAway(DWORD waitMs);
  std::vector<DWORD> InTheJobNow() const;

  bool ownJob_;
  bool watch_;
  bool watchStarted_ = false;
  Refusals refusals_;
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  HANDLE jobNews_ = nullptr;  // the completion port that tells each process joining the job
  std::vector<JobProcess> others_;
  std::vector<HANDLE> otherHandles_;  // open on each of them, so that its id stays its own
  DWORD lookedAwayAt_ = 0;            // when those started away were last looked for
  bool lookedAway_ = false;
  DWORD startError_ = 0;
  bool watched_ = false;
  HANDLE debugger_ = nullptr;             // the thread that started it and takes its debug events
  mutable bool debuggerThrough_ = false;  // it has ended, so all the program met is known
  HANDLE stop_ = nullptr;                 // set when the runner lets go of it
  HANDLE through_ = nullptr;              // set once the debugger has heard of its end
  // Only the debugger thread touches these while it runs; the rest read them under the lock.
  mutable CRITICAL_SECTION lock_;
  bool lockMade_ = false;
  HANDLE debuggee_ = nullptr;  // the process handle the debug events hand over
  std::vector<Module> modules_;
  struct Thread {
    DWORD id;
    DWORD processId;
  };
  std::vector<Thread> threads_;
  // Each process it started as the debugger told it, for the runner's thread to take.
  struct Started {
    DWORD id;
    HANDLE process;  // the runner's own, so that its id stays its own
    std::wstring name;
  };
  std::vector<Started> debuggerNews_;
  ULONG_PTR imageBase_ = 0;  // the program's own module
  bool crashed_ = false;
  CrashReport crash_;
};
