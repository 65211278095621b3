// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and a second process of the program's own, which shows a box "Error": while the
// message shows (KELVORN_STANDIN_DELAY_MS 0: the message waits until the box is up, so that both
// are the press's however the machine's load orders the two processes), or, left behind, that
// many milliseconds after the program has ended. Counted from the program's end, not from its
// start: the kit tells what the program left running when the program ends, and however slow
// the machine, the box comes after that. KELVORN_STANDIN_AWAY 1 starts it away from any job the
// program runs in, as a program started by a user's double-click may.
#include "check/drive_io.h"

#include <cwchar>

#include "vcl/show_message.h"

namespace {
// Set by the second process once its box is up, for the program that waits for it.
void BoxUpEventName(DWORD program, wchar_t* name) {
  wsprintfW(name, L"Local\\KelvornStandInSecondBox-%lu", program);
}

struct BoxWatch {
  HANDLE up;
};

// Tells the program once the second process's box shows: the box's own thread is in it.
DWORD WINAPI TellWhenTheBoxIsUp(void* parameter) {
  auto* watch = static_cast<BoxWatch*>(parameter);
  for (;;) {
    HWND box = FindWindowW(L"#32770", L"Error");
    DWORD owner = 0;
    if (box) GetWindowThreadProcessId(box, &owner);
    if (owner == GetCurrentProcessId() && IsWindowVisible(box)) break;
    Sleep(10);
  }
  SetEvent(watch->up);
  return 0;
}

// The second process is the program itself, started with the delay and the program's process
// on its command line: it shows its box before the main block runs.
const bool kSecond = [] {
  const wchar_t* line = GetCommandLineW();
  const wchar_t* delay = std::wcsstr(line, L" --error-after ");
  if (!delay) return false;
  wchar_t* end = nullptr;
  const DWORD milliseconds = std::wcstoul(delay + 15, &end, 10);
  const DWORD program = std::wcstoul(end, nullptr, 10);
  if (milliseconds) {
    if (HANDLE running = OpenProcess(SYNCHRONIZE, FALSE, program)) {
      WaitForSingleObject(running, INFINITE);
      CloseHandle(running);
    }
    Sleep(milliseconds);
  } else {
    wchar_t name[64];
    BoxUpEventName(program, name);
    static BoxWatch watch = {OpenEventW(EVENT_MODIFY_STATE, FALSE, name)};
    if (watch.up) CloseHandle(CreateThread(nullptr, 0, TellWhenTheBoxIsUp, &watch, 0, nullptr));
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
  wchar_t name[64];
  BoxUpEventName(GetCurrentProcessId(), name);
  HANDLE up = KELVORN_STANDIN_DELAY_MS == 0 ? CreateEventW(nullptr, TRUE, FALSE, name) : nullptr;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  const DWORD away = KELVORN_STANDIN_AWAY ? CREATE_BREAKAWAY_FROM_JOB : 0;
  if (CreateProcessW(self, line, nullptr, nullptr, FALSE, away, nullptr, nullptr, &startup,
                     &started)) {
    // The message waits for the second box, or for the second process's end.
    if (up) {
      HANDLE either[] = {up, started.hProcess};
      WaitForMultipleObjects(2, either, FALSE, 30000);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  if (up) CloseHandle(up);
  ShowMessage(text);
}
}  // namespace drive_io
