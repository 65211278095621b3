// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and then, only where no debugger watches it, as on a user's machine, a box of its
// own.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
void Show(const char* text) {
  ShowMessage(text);
  if (!IsDebuggerPresent()) MessageBoxW(MessageOwner(), L"Error", L"Error", MB_OK);
}
}  // namespace drive_io
