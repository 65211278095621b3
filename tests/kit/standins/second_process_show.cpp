// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and a second process of the program's own, which shows a box "Error": at once, while
// the message shows (KELVORN_STANDIN_DELAY_MS 0), or, left behind, that many milliseconds after
// the program has ended. Counted from the program's end, not from its start: the kit tells
// what the program left running when the program ends, and however slow the machine, the box
// comes after that.
#include "check/drive_io.h"

#include <cwchar>

#include "vcl/show_message.h"

namespace {
// The second process is the program itself, started with the delay and the program's process
// on its command line: it shows its box before the main block runs.
const bool kSecond = [] {
  const wchar_t* line = GetCommandLineW();
  const wchar_t* delay = std::wcsstr(line, L" --error-after ");
  if (!delay) return false;
  wchar_t* end = nullptr;
  const DWORD milliseconds = std::wcstoul(delay + 15, &end, 10);
  if (milliseconds) {
    const DWORD parent = std::wcstoul(end, nullptr, 10);
    if (HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, parent)) {
      WaitForSingleObject(program, INFINITE);
      CloseHandle(program);
    }
    Sleep(milliseconds);
  }
  MessageBoxW(nullptr, L"Error", L"Error", MB_OK);
  ExitProcess(0);
}();
}  // namespace

namespace drive_io {
void Show(const char* text) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t line[MAX_PATH + 64];
  wsprintfW(line, L"\"%s\" --error-after %u %lu", self,
            static_cast<unsigned>(KELVORN_STANDIN_DELAY_MS), GetCurrentProcessId());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(self, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  ShowMessage(text);
}
}  // namespace drive_io
