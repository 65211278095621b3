#include "contained.h"

#include <tlhelp32.h>

#include "statuses.h"

void KeepDialogsOfCrashesAway() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

namespace {
// The breakpoint a 32-bit process's own loader raises under a 64-bit debugger, after the 64-bit
// loader's.
constexpr DWORD kWow64Breakpoint = 0x4000001F;

HANDLE NewJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // Everything in it ends when the runner lets go of it, the runner's own end included; a crash
  // inside it ends the process at once, with no debugger or report asked for.
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

std::wstring Hex(ULONG_PTR value, int digits) {
  wchar_t text[24];
  _snwprintf(text, 24, L"0x%0*I64X", digits, static_cast<unsigned long long>(value));
  text[23] = 0;
  return text;
}

// The module of the stopped process that holds `address`, from the loader's own list.
bool ModuleAt(DWORD processId, ULONG_PTR address, std::wstring& name, ULONG_PTR& offset) {
  HANDLE snapshot = INVALID_HANDLE_VALUE;
  // Windows asks to be asked again while the list is changing under it.
  for (int attempt = 0; attempt < 5 && snapshot == INVALID_HANDLE_VALUE; ++attempt) {
    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
    if (snapshot == INVALID_HANDLE_VALUE && GetLastError() != ERROR_BAD_LENGTH) break;
  }
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32W module = {};
  module.dwSize = sizeof module;
  bool found = false;
  for (BOOL more = Module32FirstW(snapshot, &module); more && !found;
       more = Module32NextW(snapshot, &module)) {
    const auto base = reinterpret_cast<ULONG_PTR>(module.modBaseAddr);
    if (address >= base && address - base < module.modBaseSize) {
      name = module.szModule;
      offset = address - base;
      found = true;
    }
  }
  CloseHandle(snapshot);
  return found;
}
}  // namespace

bool IsCrashKind(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
    case EXCEPTION_INVALID_DISPOSITION:
    case 0xC0000374:  // heap corruption
    case 0xC0000409:  // stack buffer overrun, or a fail-fast exit
    case 0xC0000420:  // an assertion
    case 0xC0000602:  // a fail-fast exception
      return true;
    default:
      return false;
  }
}

std::wstring CrashText(const CrashReport& crash) {
  std::wstring text = StatusText(crash.code) + L" at ";
  const int digits = static_cast<int>(sizeof(ULONG_PTR) * 2);
  text += crash.module.empty() ? Hex(crash.address, digits)
                               : crash.module + L"+" + Hex(crash.offset, 1);
  if (crash.accessKnown) {
    const wchar_t* kind = crash.accessKind == 1   ? L", writing to "
                          : crash.accessKind == 8 ? L", running code at "
                                                  : L", reading from ";
    text += kind + Hex(crash.accessAddress, 8);
  }
  return text;
}

struct ContainedProcess::Launch {
  ContainedProcess* self;
  const std::wstring& program;
  std::wstring commandLine;
  const std::wstring& folder;
  wchar_t* environment;
  const STARTUPINFOW& startup;
  bool inheritHandles;
  HANDLE done;
  bool started;
};

ContainedProcess::~ContainedProcess() {
  EndAll();
  if (debugger_) {
    SetEvent(stop_);
    WaitForSingleObject(debugger_, 10000);
    CloseHandle(debugger_);
  }
  if (stop_) CloseHandle(stop_);
  if (process_.hThread) CloseHandle(process_.hThread);
  if (process_.hProcess) CloseHandle(process_.hProcess);
  if (job_) CloseHandle(job_);
  if (lockMade_) DeleteCriticalSection(&lock_);
}

bool ContainedProcess::Create(const Launch& launch, DWORD flags) {
  STARTUPINFOW info = launch.startup;
  std::wstring commandLine = launch.commandLine;
  if (!CreateProcessW(
          launch.program.c_str(), commandLine.data(), nullptr, nullptr,
          launch.inheritHandles ? TRUE : FALSE,
          flags | CREATE_SUSPENDED | (launch.environment ? CREATE_UNICODE_ENVIRONMENT : 0),
          launch.environment, launch.folder.empty() ? nullptr : launch.folder.c_str(), &info,
          &process_)) {
    startError_ = GetLastError();
    process_ = {};
    return false;
  }
  return true;
}

void ContainedProcess::Discard() {
  TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
  process_ = {};
}

bool ContainedProcess::StartIn(Launch& launch) {
  job_ = ownJob_ ? NewJob() : nullptr;
  // Watched where Windows lets this runner debug it; a 32-bit runner cannot debug a 64-bit
  // program, and then only its end is seen.
  watched_ = Create(launch, DEBUG_ONLY_THIS_PROCESS);
  if (!watched_ && !Create(launch, 0)) return false;
  const DWORD flags = watched_ ? DEBUG_ONLY_THIS_PROCESS : 0;
  if (watched_) DebugSetProcessKillOnExit(TRUE);
  // Started held, so that it is in the job before it can start anything of its own.
  if (job_ && !AssignProcessToJobObject(job_, process_.hProcess)) {
    // Before Windows 8 a process in a job (one that started the runner may have put it in one)
    // can join no other, unless it breaks away from the first.
    Discard();
    const bool brokeAway = Create(launch, flags | CREATE_BREAKAWAY_FROM_JOB) &&
                           AssignProcessToJobObject(job_, process_.hProcess);
    if (!brokeAway) {
      if (process_.hProcess) Discard();
      CloseHandle(job_);
      job_ = nullptr;
      if (!Create(launch, flags)) return false;
    }
  }
  ResumeThread(process_.hThread);
  return true;
}

DWORD WINAPI ContainedProcess::Debugger(void* argument) {
  Launch& launch = *static_cast<Launch*>(argument);
  ContainedProcess& self = *launch.self;
  launch.started = self.StartIn(launch);
  const bool watch = launch.started && self.watched_;
  HANDLE stop = self.stop_;
  // The launch belongs to the thread that waits for this.
  SetEvent(launch.done);
  // Debug events come only to the thread that started the program.
  if (watch) self.DebugLoop(stop);
  return 0;
}

bool ContainedProcess::Start(const std::wstring& program, std::wstring commandLine,
                             const std::wstring& folder, wchar_t* environment,
                             const STARTUPINFOW& startup, bool inheritHandles) {
  InitializeCriticalSection(&lock_);
  lockMade_ = true;
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Launch launch{
      this,        program, std::move(commandLine), folder,
      environment, startup, inheritHandles,         CreateEventW(nullptr, TRUE, FALSE, nullptr),
      false};
  if (!stop_ || !launch.done) {
    startError_ = GetLastError();
    if (launch.done) CloseHandle(launch.done);
    return false;
  }
  debugger_ = CreateThread(nullptr, 0, Debugger, &launch, 0, nullptr);
  if (!debugger_) {
    startError_ = GetLastError();
    CloseHandle(launch.done);
    return false;
  }
  WaitForSingleObject(launch.done, INFINITE);
  CloseHandle(launch.done);
  return launch.started;
}

void ContainedProcess::Note(const DEBUG_EVENT& event) {
  // What the events hand over is the debugger's to close.
  if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile) {
    CloseHandle(event.u.CreateProcessInfo.hFile);
  }
  if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) {
    CloseHandle(event.u.LoadDll.hFile);
  }
  if (event.dwDebugEventCode != EXCEPTION_DEBUG_EVENT ||
      event.dwProcessId != process_.dwProcessId) {
    return;
  }
  const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
  const bool firstChance = event.u.Exception.dwFirstChance != 0;
  if (!IsCrashKind(record.ExceptionCode) && firstChance) return;
  CrashReport crash;
  crash.code = record.ExceptionCode;
  crash.address = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
  ModuleAt(event.dwProcessId, crash.address, crash.module, crash.offset);
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    crash.accessKnown = true;
    crash.accessKind = record.ExceptionInformation[0];
    crash.accessAddress = record.ExceptionInformation[1];
  }
  EnterCriticalSection(&lock_);
  if (!crashed_) {
    crashed_ = true;
    crash_ = crash;
  }
  LeaveCriticalSection(&lock_);
}

void ContainedProcess::DebugLoop(HANDLE stop) {
  bool loaderBreakpoint = false;
  bool wow64Breakpoint = false;
  for (;;) {
    DEBUG_EVENT event = {};
    if (!WaitForDebugEvent(&event, 50)) {
      if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return;
      continue;
    }
    Note(event);
    DWORD reply = DBG_CONTINUE;
    if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      const DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
      // The loader's own breakpoint, which it raises for a debugger at the start, once for each
      // width of loader.
      if (code == EXCEPTION_BREAKPOINT && !loaderBreakpoint) {
        loaderBreakpoint = true;
      } else if (code == kWow64Breakpoint && !wow64Breakpoint) {
        wow64Breakpoint = true;
      } else {
        // The program's own handlers, and the system's, take it as they would without a
        // debugger.
        reply = DBG_EXCEPTION_NOT_HANDLED;
      }
    }
    const bool ended = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT &&
                       event.dwProcessId == process_.dwProcessId;
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    if (ended) return;
  }
}

bool ContainedProcess::Holds(DWORD processId) const {
  if (processId == process_.dwProcessId) return true;
  if (!job_) return false;
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } ids = {};
  ids.list.NumberOfAssignedProcesses = 64;
  if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) {
    return false;
  }
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < 64; ++i) {
    if (ids.list.ProcessIdList[i] == processId) return true;
  }
  return false;
}

bool ContainedProcess::Ended() const {
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
}

bool ContainedProcess::WaitForEnd(DWORD waitMs) const {
  return process_.hProcess && WaitForSingleObject(process_.hProcess, waitMs) == WAIT_OBJECT_0;
}

DWORD ContainedProcess::ExitStatus() const {
  DWORD status = 0;
  if (process_.hProcess) GetExitCodeProcess(process_.hProcess, &status);
  return status;
}

bool ContainedProcess::Crashed() const {
  if (!lockMade_) return false;
  EnterCriticalSection(&lock_);
  const bool crashed = crashed_;
  LeaveCriticalSection(&lock_);
  return crashed;
}

CrashReport ContainedProcess::Crash() const {
  if (!lockMade_) return {};
  EnterCriticalSection(&lock_);
  const CrashReport crash = crash_;
  LeaveCriticalSection(&lock_);
  return crash;
}

void ContainedProcess::EndAll(DWORD waitMs) {
  if (job_) {
    TerminateJobObject(job_, 1);
  } else if (process_.hProcess && !Ended()) {
    TerminateProcess(process_.hProcess, 1);
  }
  if (process_.hProcess) WaitForSingleObject(process_.hProcess, waitMs);
}
