// A build whose window comes up two seconds before its button does, as a slow machine may show
// it: the Windows test kit must look for the button until it is there. Never shipped.
#include <windows.h>

namespace {
HHOOK hook = nullptr;
HWND button = nullptr;

void CALLBACK ShowTheButton(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  ShowWindow(button, SW_SHOW);
}

LRESULT CALLBACK HoldTheButtonBack(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !button) {
    CREATESTRUCTW* made = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    if (!IS_INTRESOURCE(made->lpszClass) && lstrcmpiW(made->lpszClass, L"Button") == 0) {
      button = reinterpret_cast<HWND>(wParam);
      made->style &= ~WS_VISIBLE;
      SetTimer(nullptr, 0, 2000, ShowTheButton);
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

// Set before the main block runs, on the thread that makes the window.
const bool kHeld =
    (hook = SetWindowsHookExW(WH_CBT, HoldTheButtonBack, nullptr, GetCurrentThreadId())) != nullptr;
}  // namespace
