// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message, and once its user has read it, a null pointer given to the C library, whose strlen
// faults inside a system DLL, not in the program's own code.
#include <string.h>

#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
void Show(const char* text) {
  ShowMessage(text);
  const char* volatile nothing = nullptr;
  volatile size_t length = strlen(nothing);
  (void)length;
}
}  // namespace drive_io
