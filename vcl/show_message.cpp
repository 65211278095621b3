#include "vcl/show_message.h"

#include <windows.h>

#include "vcl/application.h"
#include "vcl/handles.h"

namespace {
// The dialog to centre next; the hook fires on this thread only, and once per dialog.
bool centrePending = false;

LRESULT CALLBACK CentreOnActivate(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && centrePending) {
    centrePending = false;
    HWND dialog = reinterpret_cast<HWND>(wParam);
    RECT box;
    GetWindowRect(dialog, &box);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(GetWindow(dialog, GW_OWNER), MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT& screen = monitor.rcMonitor;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    SetWindowPos(dialog, nullptr, screen.left + (screen.right - screen.left - width) / 2,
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

void ShowMessage(std::string_view text) {
  wchar_t wide[1024];
  ProgramTextToWide(text, wide, sizeof wide / sizeof wide[0]);
  HWND owner = GetActiveWindow();
  if (!owner && Application.MainForm()) owner = Application.MainForm()->Handle();
  UniqueHook hook(SetWindowsHookExW(WH_CBT, CentreOnActivate, nullptr, GetCurrentThreadId()));
  centrePending = static_cast<bool>(hook);
  MessageBoxW(owner, wide, Application.Title(), MB_OK);
  centrePending = false;
}
