#include "contained.h"

#include <tlhelp32.h>

#include <algorithm>

#include "statuses.h"

void KeepDialogsOfCrashesAway() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

namespace {
// The breakpoint a 32-bit process's own loader raises under a 64-bit debugger, after the 64-bit
// loader's.
constexpr DWORD kWow64Breakpoint = 0x4000001F;
// How long the debugger's news of a program's end may lag behind its end.
constexpr DWORD kDebuggerLagMs = 5000;
// How often, at most, the processes started away from the job are looked for between the
// looks that must be made at once: a look lists every process and thread of the machine, which
// under Wine costs milliseconds of its server, and the kit's presses go side by side.
constexpr DWORD kLookAwayEveryMs = 1000;

HANDLE NewJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // Everything in it ends when the runner lets go of it, the runner's own end included; a crash
  // inside it ends the process at once, with no debugger or report asked for. What it starts
  // may break away, as it may where a user double-clicked it: the runner finds those by whose
  // children they are.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                            JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                            JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// A port the job tells each process that joins it, so that one that came and went is known too.
HANDLE NewsOf(HANDLE job) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  if (!port) return nullptr;
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job, port};
  if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                               sizeof association)) {
    CloseHandle(port);
    return nullptr;
  }
  return port;
}

std::wstring Hex(ULONG_PTR value, int digits) {
  wchar_t text[24];
  _snwprintf(text, 24, L"0x%0*I64X", digits, static_cast<unsigned long long>(value));
  text[23] = 0;
  return text;
}

std::wstring FileNameOf(const std::wstring& path) {
  return path.substr(path.find_last_of(L"\\/") + 1);
}

// Vista's, looked up so that the 32-bit runner still starts on Windows XP.
template <class Function>
Function Kernel32(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// The file name of a process, where it can be read.
std::wstring ProcessName(HANDLE process, DWORD id) {
  using Query = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
  static const Query query = Kernel32<Query>("QueryFullProcessImageNameW");
  if (query && process) {
    wchar_t path[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    if (query(process, 0, path, &length)) return FileNameOf(std::wstring(path, length));
  }
  std::wstring name;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return name;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == id) name = entry.szExeFile;
  }
  CloseHandle(snapshot);
  return name;
}

// When a process was made, to compare with another's; 0 where it cannot be read.
ULONGLONG CreatedAt(HANDLE process) {
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  if (!process || !GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Open with `rights` and so that it can be asked about: fully where the runner may, else as
// Vista lets it ask about a process of higher rights.
HANDLE OpenToAsk(DWORD id, DWORD rights) {
  HANDLE process = OpenProcess(rights | PROCESS_QUERY_INFORMATION, FALSE, id);
  if (!process)
    process = OpenProcess(rights | 0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, id);
  return process;
}

// Open so that it can be waited for, compared and ended.
HANDLE OpenToEnd(DWORD id) {
  return OpenToAsk(id, SYNCHRONIZE | PROCESS_TERMINATE);
}

// Whether `parent` may have started `process`: an id is given again once its process is gone,
// and a process made before the parent it names was the child of an earlier holder of that id.
bool MadeAfter(HANDLE process, HANDLE parent) {
  return CreatedAt(process) >= CreatedAt(parent);
}

// The process that started a process, as Windows keeps it for each; 0 where it cannot be read.
DWORD ParentOf(HANDLE process) {
  struct BasicInformation {
    LONG_PTR exitStatus;
    void* environmentBlock;
    ULONG_PTR affinityMask;
    LONG_PTR basePriority;
    ULONG_PTR uniqueProcessId;
    ULONG_PTR inheritedFromUniqueProcessId;
  };
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  BasicInformation information = {};
  if (!query || query(process, 0 /* ProcessBasicInformation */, &information, sizeof information,
                      nullptr) < 0) {
    return 0;
  }
  return static_cast<DWORD>(information.inheritedFromUniqueProcessId);
}

// The name of a module's file, from the handle the debug event hands over, or else from the
// name the loader keeps in the process.
std::wstring ModuleName(HANDLE file, HANDLE process, void* imageName, bool unicode) {
  using FinalPath = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const FinalPath finalPath = Kernel32<FinalPath>("GetFinalPathNameByHandleW");
  if (finalPath && file) {
    wchar_t path[MAX_PATH * 2];
    const DWORD length = finalPath(file, path, MAX_PATH * 2, 0);
    if (length && length < MAX_PATH * 2) return FileNameOf(std::wstring(path, length));
  }
  void* name = nullptr;
  SIZE_T read = 0;
  if (!imageName || !ReadProcessMemory(process, imageName, &name, sizeof name, &read) || !name) {
    return L"";
  }
  if (unicode) {
    wchar_t text[MAX_PATH] = {};
    ReadProcessMemory(process, name, text, sizeof text - sizeof(wchar_t), &read);
    return FileNameOf(text);
  }
  char text[MAX_PATH] = {};
  ReadProcessMemory(process, name, text, sizeof text - 1, &read);
  std::wstring wide;
  for (const char* at = text; *at; ++at)
    wide += static_cast<wchar_t>(static_cast<unsigned char>(*at));
  return FileNameOf(wide);
}

// How much of the address space a module takes, from its PE header in the process.
ULONG_PTR ImageSize(HANDLE process, void* base) {
  IMAGE_DOS_HEADER dos = {};
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, base, &dos, sizeof dos, &read) || dos.e_magic != 0x5A4D) return 0;
  // SizeOfImage lies at the same place in the 32-bit and the 64-bit optional header.
  DWORD size = 0;
  const auto* at = static_cast<const char*>(base) + dos.e_lfanew + 4 + sizeof(IMAGE_FILE_HEADER) +
                   offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage);
  if (!ReadProcessMemory(process, at, &size, sizeof size, &read)) return 0;
  return size;
}
// A 64-bit program, where this runner is a 32-bit one on 64-bit Windows.
bool WiderThanThisRunner(const std::wstring& program) {
  BOOL underWow64 = FALSE;
  DWORD kind = 0;
  return IsWow64Process(GetCurrentProcess(), &underWow64) && underWow64 &&
         GetBinaryTypeW(program.c_str(), &kind) && kind == SCS_64BIT_BINARY;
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

bool CountsAsACrash(DWORD code, bool firstChance, bool inTheProgramsOwnCode) {
  if (!firstChance) return true;
  return IsCrashKind(code) && inTheProgramsOwnCode;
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
  if (through_) CloseHandle(through_);
  for (const Started& started : debuggerNews_) CloseHandle(started.process);
  if (process_.hThread) CloseHandle(process_.hThread);
  if (process_.hProcess) CloseHandle(process_.hProcess);
  for (HANDLE other : otherHandles_) {
    if (other) CloseHandle(other);
  }
  if (jobNews_) CloseHandle(jobNews_);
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

bool ContainedProcess::Join(HANDLE process) {
  if (refusals_.job) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return AssignProcessToJobObject(job_, process) != FALSE;
}

void ContainedProcess::Discard() {
  // Held since it was made, it ran nothing of its own. Watched, it is gone once the debug loop
  // has taken the news of its end.
  TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
  process_ = {};
}

bool ContainedProcess::StartIn(Launch& launch) {
  job_ = ownJob_ ? NewJob() : nullptr;
  if (job_ && !refusals_.jobNews) jobNews_ = NewsOf(job_);
  // A 32-bit runner cannot debug a 64-bit program, and then only its end is seen. Any other
  // refusal fails the start: a press or a test program the kit took for watched but ran
  // unwatched would be judged by the wrong rules.
  watched_ = watch_ && !WiderThanThisRunner(launch.program);
  const DWORD flags =
      watched_ ? (watchStarted_ ? DEBUG_PROCESS : DEBUG_ONLY_THIS_PROCESS) : DWORD{0};
  if (watched_ && refusals_.debugging) {
    startError_ = refusals_.debugging;
    return false;
  }
  if (!Create(launch, flags)) return false;
  if (watched_) DebugSetProcessKillOnExit(TRUE);
  // Started held, so that it is in the job before it can start anything of its own.
  if (job_ && !Join(process_.hProcess)) {
    // Before Windows 8 a process in a job (one that started the runner may have put it in one)
    // can join no other, unless it breaks away from the first.
    Discard();
    const bool brokeAway =
        Create(launch, flags | CREATE_BREAKAWAY_FROM_JOB) && Join(process_.hProcess);
    if (!brokeAway) {
      if (process_.hProcess) Discard();
      if (jobNews_) CloseHandle(jobNews_);
      CloseHandle(job_);
      jobNews_ = nullptr;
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
  Launch launch{this,           program,     std::move(commandLine),
                folder,         environment, startup,
                inheritHandles, nullptr,     false};
  if (!watch_) {
    // As a double-click starts it: from this thread, with nothing attached.
    launch.started = StartIn(launch);
    return launch.started;
  }
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  through_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  launch.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_ && through_ && launch.done) {
    debugger_ = refusals_.debuggerThread ? nullptr
                                         : CreateThread(nullptr, 0, Debugger, &launch, 0, nullptr);
    if (refusals_.debuggerThread) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!debugger_) {
    // Nothing started: what was made for it goes.
    startError_ = GetLastError();
    if (launch.done) CloseHandle(launch.done);
    if (stop_) CloseHandle(stop_);
    if (through_) CloseHandle(through_);
    stop_ = nullptr;
    through_ = nullptr;
    return false;
  }
  WaitForSingleObject(launch.done, INFINITE);
  CloseHandle(launch.done);
  return launch.started;
}

void ContainedProcess::Loaded(HANDLE file, void* base, void* imageName, bool unicode) {
  Module module;
  module.base = reinterpret_cast<ULONG_PTR>(base);
  module.size = ImageSize(debuggee_, base);
  module.name = ModuleName(file, debuggee_, imageName, unicode);
  EnterCriticalSection(&lock_);
  modules_.push_back(module);
  LeaveCriticalSection(&lock_);
}

const ContainedProcess::Module* ContainedProcess::ModuleAt(ULONG_PTR address) const {
  for (const Module& module : modules_) {
    if (address >= module.base && address - module.base < module.size) return &module;
  }
  return nullptr;
}

void ContainedProcess::Note(const DEBUG_EVENT& event) {
  const bool ours = event.dwProcessId == process_.dwProcessId;
  // What the events hand over is the debugger's to close; a process discarded before it ran,
  // as where a job refused it, tells its own events too.
  switch (event.dwDebugEventCode) {
    case CREATE_PROCESS_DEBUG_EVENT: {
      const CREATE_PROCESS_DEBUG_INFO& created = event.u.CreateProcessInfo;
      if (ours) {
        debuggee_ = created.hProcess;
        imageBase_ = reinterpret_cast<ULONG_PTR>(created.lpBaseOfImage);
        Loaded(created.hFile, created.lpBaseOfImage, created.lpImageName, created.fUnicode != 0);
      } else {
        // One it started: told before it runs, as no job can tell one started away from it.
        HANDLE own = nullptr;
        DuplicateHandle(GetCurrentProcess(), created.hProcess, GetCurrentProcess(), &own, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        const std::wstring name = ProcessName(created.hProcess, event.dwProcessId);
        EnterCriticalSection(&lock_);
        debuggerNews_.push_back({event.dwProcessId, own, name});
        threads_.push_back({event.dwThreadId, event.dwProcessId});
        LeaveCriticalSection(&lock_);
      }
      if (created.hFile) CloseHandle(created.hFile);
      return;
    }
    case LOAD_DLL_DEBUG_EVENT: {
      const LOAD_DLL_DEBUG_INFO& loaded = event.u.LoadDll;
      if (ours) Loaded(loaded.hFile, loaded.lpBaseOfDll, loaded.lpImageName, loaded.fUnicode != 0);
      if (loaded.hFile) CloseHandle(loaded.hFile);
      return;
    }
    case UNLOAD_DLL_DEBUG_EVENT: {
      if (!ours) return;
      const auto base = reinterpret_cast<ULONG_PTR>(event.u.UnloadDll.lpBaseOfDll);
      EnterCriticalSection(&lock_);
      for (size_t i = 0; i < modules_.size(); ++i) {
        if (modules_[i].base == base) {
          modules_.erase(modules_.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
      LeaveCriticalSection(&lock_);
      return;
    }
    case CREATE_THREAD_DEBUG_EVENT:
      EnterCriticalSection(&lock_);
      threads_.push_back({event.dwThreadId, event.dwProcessId});
      LeaveCriticalSection(&lock_);
      return;
    case EXCEPTION_DEBUG_EVENT:
      break;
    default:
      return;
  }
  if (!ours) return;
  const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
  const bool firstChance = event.u.Exception.dwFirstChance != 0;
  CrashReport crash;
  crash.code = record.ExceptionCode;
  crash.address = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
  EnterCriticalSection(&lock_);
  const Module* module = ModuleAt(crash.address);
  const bool own = module && module->base == imageBase_;
  if (module) {
    crash.module = module->name.empty() ? L"module at " + Hex(module->base, 1) : module->name;
    crash.offset = crash.address - module->base;
  }
  LeaveCriticalSection(&lock_);
  if (!CountsAsACrash(record.ExceptionCode, firstChance, own)) return;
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
  // Each debugged process, once past the loader's own breakpoints, which it raises for a
  // debugger at the start, once for each width of loader.
  std::vector<DWORD> pastLoader, pastWow64;
  const auto first = [](std::vector<DWORD>& past, DWORD id) {
    if (std::find(past.begin(), past.end(), id) != past.end()) return false;
    past.push_back(id);
    return true;
  };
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
      const bool loader = (code == EXCEPTION_BREAKPOINT && first(pastLoader, event.dwProcessId)) ||
                          (code == kWow64Breakpoint && first(pastWow64, event.dwProcessId));
      // The program's own handlers, and the system's, take it as they would without a debugger.
      if (!loader) reply = DBG_EXCEPTION_NOT_HANDLED;
    }
    const bool ended = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT &&
                       event.dwProcessId == process_.dwProcessId;
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    if (ended) {
      SetEvent(through_);
      // What it started and left running stays watched until the runner lets go of it.
      if (!watchStarted_) return;
    }
  }
}

std::vector<DWORD> ContainedProcess::InTheJobNow() const {
  std::vector<DWORD> ids;
  std::vector<ULONG_PTR> room(64);
  for (;;) {
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(room.data());
    const DWORD bytes = static_cast<DWORD>(room.size() * sizeof(ULONG_PTR));
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, list, bytes, nullptr) &&
        GetLastError() != ERROR_MORE_DATA) {
      return ids;
    }
    // However many it holds: the list is asked for again with room for them all.
    if (list->NumberOfProcessIdsInList < list->NumberOfAssignedProcesses) {
      room.resize(room.size() * 2);
      continue;
    }
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
      ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
    }
    return ids;
  }
}

void ContainedProcess::Joined(DWORD id) {
  if (Knows(id)) return;
  HANDLE other = OpenToAsk(id, SYNCHRONIZE);
  JobProcess joined;
  joined.id = id;
  joined.name = ProcessName(other, id);
  others_.push_back(joined);
  otherHandles_.push_back(other);
}

void ContainedProcess::TakeJobNews() {
  TakeDebuggerNews();
  if (!job_) return;
  if (!jobNews_) {
    // Where the job tells no news, those it holds now.
    for (const DWORD id : InTheJobNow()) Joined(id);
    return;
  }
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED detail = nullptr;
  while (GetQueuedCompletionStatus(jobNews_, &message, &key, &detail, 0)) {
    if (message == JOB_OBJECT_MSG_NEW_PROCESS) {
      Joined(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(detail)));
    }
  }
}

bool ContainedProcess::Knows(DWORD processId) const {
  if (processId == process_.dwProcessId) return true;
  for (const JobProcess& other : others_) {
    if (other.id == processId) return true;
  }
  return false;
}

HANDLE ContainedProcess::HandleOf(DWORD processId) const {
  if (processId == process_.dwProcessId) return process_.hProcess;
  for (size_t i = 0; i < others_.size(); ++i) {
    if (others_[i].id == processId) return otherHandles_[i];
  }
  return nullptr;
}

void ContainedProcess::FindThoseStartedAway(bool now) {
  if (!process_.hProcess) return;
  // What the job and the debugger told comes first: only what neither did is looked for.
  TakeJobNews();
  const DWORD tick = GetTickCount();
  if (!now && lookedAway_ && tick - lookedAwayAt_ < kLookAwayEveryMs) return;
  lookedAway_ = true;
  lookedAwayAt_ = tick;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  std::vector<PROCESSENTRY32W> entries;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    entries.push_back(entry);
  }
  std::vector<THREADENTRY32> threads;
  THREADENTRY32 thread = {};
  thread.dwSize = sizeof thread;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    threads.push_back(thread);
  }
  CloseHandle(snapshot);
  // A child of one found here is found once its parent is: until a pass finds no more.
  for (bool found = true; found;) {
    found = false;
    for (const PROCESSENTRY32W& candidate : entries) {
      const DWORD id = candidate.th32ProcessID;
      if (!id || Knows(id)) continue;
      const HANDLE parent = HandleOf(candidate.th32ParentProcessID);
      if (!parent) continue;
      HANDLE process = OpenToEnd(id);
      if (!process || !MadeAfter(process, parent)) {
        if (process) CloseHandle(process);
        continue;
      }
      found = true;
      Adopt(id, process, candidate.szExeFile);
    }
  }
  EnterCriticalSection(&lock_);
  for (const THREADENTRY32& running : threads) {
    if (!Knows(running.th32OwnerProcessID)) continue;
    bool known = false;
    for (const Thread& seen : threads_) known = known || seen.id == running.th32ThreadID;
    if (!known) threads_.push_back({running.th32ThreadID, running.th32OwnerProcessID});
  }
  LeaveCriticalSection(&lock_);
}

DWORD ContainedProcess::ProcessOfThread(DWORD threadId) const {
  if (!threadId) return 0;
  if (threadId == process_.dwThreadId) return process_.dwProcessId;
  if (!lockMade_) return 0;
  DWORD processId = 0;
  EnterCriticalSection(&lock_);
  for (const Thread& seen : threads_) {
    if (seen.id == threadId) processId = seen.processId;
  }
  LeaveCriticalSection(&lock_);
  return processId;
}

void ContainedProcess::Adopt(DWORD id, HANDLE process, const std::wstring& name) {
  BOOL inTheJob = FALSE;
  if (job_ && process && IsProcessInJob(process, job_, &inTheJob) && inTheJob) {
    // In the job, whose news of it may still be to come.
    CloseHandle(process);
    Joined(id);
    return;
  }
  JobProcess started;
  started.id = id;
  started.name = name;
  started.away = job_ != nullptr;
  others_.push_back(started);
  otherHandles_.push_back(process);
}

void ContainedProcess::TakeDebuggerNews() {
  if (!lockMade_) return;
  std::vector<Started> news;
  EnterCriticalSection(&lock_);
  news.swap(debuggerNews_);
  LeaveCriticalSection(&lock_);
  for (const Started& started : news) {
    if (Knows(started.id)) {
      if (started.process) CloseHandle(started.process);
      continue;
    }
    Adopt(started.id, started.process, started.name);
  }
}

void ContainedProcess::LookAround() {
  FindThoseStartedAway(false);
}

bool ContainedProcess::Holds(DWORD processId) {
  if (processId == process_.dwProcessId) return true;
  TakeJobNews();
  if (Knows(processId)) return true;
  // A window of a process not known yet may be one started away from the job: its parents are
  // asked, which costs less than a look at every process, as most such windows are others'.
  return FromOneOfIts(processId);
}

bool ContainedProcess::FromOneOfIts(DWORD processId) {
  // Each process from the one asked about up to one the program started, or none: each is
  // adopted from the top down, so that each one's parent is known when it is.
  constexpr int kGenerations = 4;
  DWORD ids[kGenerations] = {};
  HANDLE handles[kGenerations] = {};
  int count = 0;
  bool found = false;
  for (DWORD id = processId; id && count < kGenerations && !found;) {
    HANDLE process = OpenToEnd(id);
    if (!process) break;
    ids[count] = id;
    handles[count++] = process;
    const DWORD parent = ParentOf(process);
    const HANDLE parentHandle = HandleOf(parent);
    found = parentHandle && MadeAfter(process, parentHandle);
    id = parent;
  }
  for (int i = count; i > 0; --i) {
    if (found && !Knows(ids[i - 1])) {
      const std::wstring name = ProcessName(handles[i - 1], ids[i - 1]);
      Adopt(ids[i - 1], handles[i - 1], name);
    } else {
      CloseHandle(handles[i - 1]);
    }
  }
  return found;
}

std::vector<JobProcess> ContainedProcess::OthersOfItsJob() {
  FindThoseStartedAway(true);
  for (size_t i = 0; i < others_.size(); ++i) {
    others_[i].running =
        otherHandles_[i] && WaitForSingleObject(otherHandles_[i], 0) == WAIT_TIMEOUT;
    // A process told the moment it joined may not have had its name to give yet.
    if (others_[i].name.empty()) others_[i].name = ProcessName(otherHandles_[i], others_[i].id);
  }
  return others_;
}

bool ContainedProcess::Ended() const {
  return WaitForEnd(0);
}

bool ContainedProcess::WaitForEnd(DWORD waitMs) const {
  if (!process_.hProcess || WaitForSingleObject(process_.hProcess, waitMs) != WAIT_OBJECT_0) {
    return false;
  }
  // The debugger is through with it once it has taken the news of its end, and everything it
  // met before that with it.
  if (watched_ && debugger_ && !debuggerThrough_) {
    WaitForSingleObject(through_, kDebuggerLagMs);
    debuggerThrough_ = true;
  }
  return true;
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

void ContainedProcess::EndThoseStartedAway(DWORD waitMs) {
  // Once those of the job are ended, only those away from it can start more: each look ends
  // what it found, until one finds nothing left running.
  for (bool ended = true; ended;) {
    ended = false;
    FindThoseStartedAway(true);
    for (size_t i = 0; i < others_.size(); ++i) {
      HANDLE other = otherHandles_[i];
      if ((others_[i].away || !job_) && other && WaitForSingleObject(other, 0) == WAIT_TIMEOUT) {
        TerminateProcess(other, 1);
        ended = WaitForSingleObject(other, waitMs) == WAIT_OBJECT_0 || ended;
      }
    }
  }
}

void ContainedProcess::EndAll(DWORD waitMs) {
  if (job_) {
    TerminateJobObject(job_, 1);
  } else if (process_.hProcess && !Ended()) {
    TerminateProcess(process_.hProcess, 1);
  }
  if (process_.hProcess) WaitForSingleObject(process_.hProcess, waitMs);
  EndThoseStartedAway(waitMs);
}
