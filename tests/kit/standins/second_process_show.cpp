// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and a second process of the program's own, which shows a box "Error" after the
// number of milliseconds its build was given (KELVORN_STANDIN_DELAY_MS): at once, while the
// message shows, or long after, from the process left behind.
#include "check/drive_io.h"

#include <cwchar>

#include "vcl/show_message.h"

namespace {
// The second process is the program itself, started with the delay on its command line: it
// shows its box before the main block runs.
const bool kSecond = [] {
  const wchar_t* line = GetCommandLineW();
  const wchar_t* delay = std::wcsstr(line, L" --error-after ");
  if (!delay) return false;
  Sleep(static_cast<DWORD>(std::wcstoul(delay + 15, nullptr, 10)));
  MessageBoxW(nullptr, L"Error", L"Error", MB_OK);
  ExitProcess(0);
}();
}  // namespace

namespace drive_io {
void Show(const char* text) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t line[MAX_PATH + 64];
  wsprintfW(line, L"\"%s\" --error-after %u", self,
            static_cast<unsigned>(KELVORN_STANDIN_DELAY_MS));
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
