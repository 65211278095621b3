// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, which the program closes itself about 10 ms after it comes up, before a user could
// read it.
#include "check/drive_io.h"

#include "vcl/application.h"
#include "vcl/show_message.h"

namespace {
HHOOK hook = nullptr;
HWND box = nullptr;

void CALLBACK CloseTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK OnceShown(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && !box) {
    box = reinterpret_cast<HWND>(wParam);
    SetTimer(nullptr, 0, 10, CloseTheBox);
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
  MessageBoxW(GetActiveWindow(), wide, Application.Title(), MB_OK);
  UnhookWindowsHookEx(hook);
}
}  // namespace drive_io
