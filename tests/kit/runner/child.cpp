#include "child.h"

#include "contained.h"
#include "environment_block.h"
#include "output_keeper.h"

ChildRun RunCapturing(const std::wstring& program, const std::wstring& arguments,
                      const std::vector<std::wstring>& environment, DWORD timeoutMs,
                      const std::wstring& outputFile, const std::wstring& folder, bool ownJob,
                      bool watch, Refusals refusals) {
  ChildRun run;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    run.startError = GetLastError();
    return run;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  wchar_t* inherited = GetEnvironmentStringsW();
  std::vector<wchar_t> block = TestProgramEnvironment(inherited, environment);
  FreeEnvironmentStringsW(inherited);
  // In the program's own folder, as a maintainer would run it there, unless told otherwise.
  const std::wstring workIn =
      folder.empty() ? program.substr(0, program.find_last_of(L'\\')) : folder;
  // The tests bring their windows to the front, as a user's click would; Windows lets a program
  // do that only when the one in front allows it.
  AllowSetForegroundWindow(ASFW_ANY);
  ContainedProcess process(ownJob, watch, refusals);
  run.started = process.Start(program, L"\"" + program + L"\" " + arguments, workIn, block.data(),
                              startup, true);
  if (!run.started) run.startError = process.StartError();
  run.contained = process.InAJob();
  run.watched = process.Watched();
  CloseHandle(writeEnd);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!run.started) {
    CloseHandle(readEnd);
    return run;
  }
  OutputKeeper output(outputFile, nullptr);
  const auto drain = [&] {
    char buffer[65536];
    DWORD available = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available) {
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      output.Take(buffer, got);
    }
  };

  const DWORD start = GetTickCount();
  for (;;) {
    drain();
    if (process.Crashed()) break;
    if (output.Bytes() > OutputKeeper::kFileLimit) {
      // Nothing more of it would be kept: what it goes on writing is what a user would not see.
      run.overflowed = true;
      break;
    }
    if (process.WaitForEnd(50)) {
      run.finished = true;
      run.exitCode = process.ExitStatus();
      break;
    }
    if (GetTickCount() - start > timeoutMs) break;
  }
  // A crash met at any time before its end is a crash, whichever was seen first: once it has
  // ended, the debugger has heard all it met.
  if (process.Crashed()) {
    run.crashed = true;
    run.crash = process.Crash();
  }
  // Whatever it started that still runs ends with it, and with them the last writers of the
  // pipe: nothing it left behind holds the run past its time.
  process.EndAll();
  for (int look = 0; look < 10; ++look) {
    drain();
    Sleep(20);
  }
  CloseHandle(readEnd);
  output.Finish();
  run.tail = output.Tail();
  run.bytes = output.Bytes();
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}
