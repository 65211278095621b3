// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, owned by no window, so that the form under it still takes input.
#include "check/drive_io.h"

#include "vcl/application.h"
#include "vcl/show_message.h"

namespace drive_io {
void Show(const char* text) {
  wchar_t wide[256];
  ProgramTextToWide(text, wide, 256);
  MessageBoxW(nullptr, wide, Application.Title(), MB_OK);
}
}  // namespace drive_io
