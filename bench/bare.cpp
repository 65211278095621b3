// The bare minimum to measure Kelvorn against: one fixed window with one button, nothing else,
// built with the same toolchain and flags.
#include <windows.h>

namespace {
// Closing the window falls through to DefWindowProcW, which destroys it; the WM_DESTROY that
// follows posts the quit message that ends the loop in WinMain.
LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef KELVORN_BARE_WRITES
  // A variant for the tests: a program that does write, to show that the comparison sees it.
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\KelvornWriteProbe", 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    const DWORD one = 1;
    RegSetValueExW(key, L"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }
  // CREATE_ALWAYS empties a file left by an earlier run, so it holds one byte however often this
  // runs.
  HANDLE file = CreateFileW(L"C:\\users\\Public\\kelvorn-write-probe.txt", GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
  }
#endif
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = BareWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = L"BareWindow";
  RegisterClassExW(&windowClass);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  // The client area wanted, 326 x 109. The adjustment moves left and top below zero to make room
  // for the frame, so the outer size is right - left by bottom - top. Both calls need the same
  // styles, or the client area comes out another size.
  RECT frame = {0, 0, 326, 109};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, L"BareWindow", L"Bare", style, 192, 107,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  // Placed in client coordinates: it spans 80 to 233 across and 24 to 81 down. The parent is still
  // hidden, so both first appear together.
  CreateWindowExW(0, L"BUTTON", L"Check VM", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 80,
                  24, 153, 57, window, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Handles keyboard navigation such as Tab; a message it has processed must not be dispatched a
    // second time.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
