#include "vcl/show_message.h"

#include <windows.h>

#include "vcl/application.h"
#include "vcl/handles.h"

namespace {
// The class of the system's dialog boxes, message boxes among them.
constexpr ULONG_PTR kDialogClass = 32770;
// The hook fires on this thread only. It takes the first dialog box made after it was set as
// the message box, and centres that one once, when it comes up: another window of the thread
// activated first, by whatever code, is left where it is.
bool awaitingBox = false;
HWND box = nullptr;

LRESULT CALLBACK CentreOnActivate(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND && awaitingBox && GetClassLongW(window, GCW_ATOM) == kDialogClass) {
    awaitingBox = false;
    box = window;
  } else if (code == HCBT_ACTIVATE && window == box) {
    box = nullptr;
    RECT frame;
    GetWindowRect(window, &frame);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(GetWindow(window, GW_OWNER), MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT& screen = monitor.rcMonitor;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

size_t ProgramTextToWide(std::string_view text, wchar_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  const int room = static_cast<int>(capacity - 1);
  int written = 0;
  // Where the system lacks the program's code page, show what it can make of the text rather
  // than nothing.
  for (const unsigned codePage : {kProgramTextCodePage, unsigned{CP_ACP}}) {
    // Cut between characters, never inside one, and at no more characters than there is room
    // for: a character of a single- or double-byte code page is one UTF-16 unit.
    size_t taken = 0;
    for (int units = 0; taken < text.size() && units < room; ++units) {
      const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[taken]));
      taken += lead && taken + 1 < text.size() ? 2 : 1;
    }
    if (taken == 0) break;
    written = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(taken), out, room);
    if (written) break;
  }
  out[written] = 0;
  return static_cast<size_t>(written);
}

HWND MessageOwner() {
  HWND owner = GetActiveWindow();
  if (!owner && Application.MainForm()) owner = Application.MainForm()->Handle();
  return owner;
}

void ShowMessage(std::string_view text) {
  wchar_t wide[1024];
  ProgramTextToWide(text, wide, sizeof wide / sizeof wide[0]);
  const HWND owner = MessageOwner();
  UniqueHook hook(SetWindowsHookExW(WH_CBT, CentreOnActivate, nullptr, GetCurrentThreadId()));
  awaitingBox = static_cast<bool>(hook);
  box = nullptr;
  MessageBoxW(owner, wide, Application.Title(), MB_OK);
  awaitingBox = false;
  box = nullptr;
}
