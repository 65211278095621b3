#include "contained.h"

void KeepDialogsOfCrashesAway() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

namespace {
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
}  // namespace

ContainedProcess::~ContainedProcess() {
  EndAll();
  if (process_.hThread) CloseHandle(process_.hThread);
  if (process_.hProcess) CloseHandle(process_.hProcess);
  if (job_) CloseHandle(job_);
}

bool ContainedProcess::Launch(const std::wstring& program, std::wstring commandLine,
                              const std::wstring& folder, wchar_t* environment,
                              const STARTUPINFOW& startup, bool inheritHandles, DWORD flags) {
  STARTUPINFOW info = startup;
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                      inheritHandles ? TRUE : FALSE,
                      flags | CREATE_SUSPENDED | (environment ? CREATE_UNICODE_ENVIRONMENT : 0),
                      environment, folder.empty() ? nullptr : folder.c_str(), &info, &process_)) {
    startError_ = GetLastError();
    return false;
  }
  return true;
}

bool ContainedProcess::Start(const std::wstring& program, std::wstring commandLine,
                             const std::wstring& folder, wchar_t* environment,
                             const STARTUPINFOW& startup, bool inheritHandles) {
  job_ = ownJob_ ? NewJob() : nullptr;
  // Started held, so that it is in the job before it can start anything of its own.
  if (!Launch(program, commandLine, folder, environment, startup, inheritHandles, 0)) {
    return false;
  }
  if (job_ && !AssignProcessToJobObject(job_, process_.hProcess)) {
    // Before Windows 8 a process in a job (one that started the runner may have put it in one)
    // can join no other, unless it breaks away from the first.
    TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
    const bool brokeAway = Launch(program, commandLine, folder, environment, startup,
                                  inheritHandles, CREATE_BREAKAWAY_FROM_JOB) &&
                           AssignProcessToJobObject(job_, process_.hProcess);
    if (!brokeAway) {
      if (process_.hProcess) {
        TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        process_ = {};
      }
      CloseHandle(job_);
      job_ = nullptr;
      if (!Launch(program, commandLine, folder, environment, startup, inheritHandles, 0)) {
        return false;
      }
    }
  }
  ResumeThread(process_.hThread);
  return true;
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

void ContainedProcess::EndAll() {
  if (job_) {
    TerminateJobObject(job_, 1);
  } else if (process_.hProcess && !Ended()) {
    TerminateProcess(process_.hProcess, 1);
  }
  if (process_.hProcess) WaitForSingleObject(process_.hProcess, 5000);
}
