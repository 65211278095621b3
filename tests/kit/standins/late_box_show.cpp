// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and two and a half seconds after it a box of its own, from a timer it set.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace {
void CALLBACK ShowTheError(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  MessageBoxW(MessageOwner(), L"Error", L"Error", MB_OK);
}
}  // namespace

namespace drive_io {
void Show(const char* text) {
  ShowMessage(text);
  SetTimer(nullptr, 0, 2500, ShowTheError);
}
}  // namespace drive_io
