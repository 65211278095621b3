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
  int written = MultiByteToWideChar(kProgramTextCodePage, 0, text.data(),
                                    static_cast<int>(text.size()), out, room);
  if (written == 0 && !text.empty()) {
    // The texts are too long for the buffer or the code page is missing: show what the
    // system can make of them rather than nothing.
    written = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, room);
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
