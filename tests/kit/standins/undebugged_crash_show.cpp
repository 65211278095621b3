// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and then, only where no debugger watches it, as on a user's machine, a write through
// a null pointer in its own code.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
void Show(const char* text) {
  ShowMessage(text);
  if (IsDebuggerPresent()) return;
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}
}  // namespace drive_io
