// The dialog of a build that shows its message from a message it posts itself, just after the
// press came back: the Windows test kit must see the message all the same and judge it as any
// other. Never shipped.
#include "check/drive_io.h"

#include <cstring>

#include "vcl/show_message.h"

namespace {
char saved[64];

void CALLBACK ShowSaved(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  ShowMessage(saved);
}
}  // namespace

namespace drive_io {
void Show(const char* text) {
  std::strncpy(saved, text, sizeof saved - 1);
  SetTimer(nullptr, 0, 1, ShowSaved);
}
}  // namespace drive_io
