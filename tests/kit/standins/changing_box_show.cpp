// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, which the program changes KELVORN_STANDIN_CHANGE_MS after it comes up, while its user
// reads it, by KELVORN_STANDIN_CHANGE: 1 its text, 2 its place, off every monitor, 3 its window
// enabled again under it, 4 the box closed by the program itself.
#include "check/drive_io.h"

#include "vcl/application.h"
#include "vcl/show_message.h"

namespace {
HHOOK hook = nullptr;
HWND box = nullptr;

void CALLBACK Change(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (!box) return;
#if KELVORN_STANDIN_CHANGE == 1
  // The box's text, whatever control number the system gives it.
  for (HWND text = FindWindowExW(box, nullptr, L"Static", nullptr); text;
       text = FindWindowExW(box, text, L"Static", nullptr)) {
    if (GetWindowTextLengthW(text) > 0) SetWindowTextW(text, L"Error");
  }
#elif KELVORN_STANDIN_CHANGE == 2
  SetWindowPos(box, nullptr, -20000, -20000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
#elif KELVORN_STANDIN_CHANGE == 3
  EnableWindow(GetWindow(box, GW_OWNER), TRUE);
#else
  PostMessageW(box, WM_COMMAND, IDOK, 0);
#endif
}

LRESULT CALLBACK OnceShown(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && !box) {
    box = reinterpret_cast<HWND>(wParam);
    SetTimer(nullptr, 0, KELVORN_STANDIN_CHANGE_MS, Change);
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}
}  // namespace

namespace drive_io {
void Show(const char* text) {
  wchar_t wide[256];
  ProgramTextToWide(text, wide, 256);
  box = nullptr;
  hook = SetWindowsHookExW(WH_CBT, OnceShown, nullptr, GetCurrentThreadId());
  MessageBoxW(MessageOwner(), wide, Application.Title(), MB_OK);
  UnhookWindowsHookEx(hook);
}
}  // namespace drive_io
