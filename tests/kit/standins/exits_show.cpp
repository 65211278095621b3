// The dialog of a broken build that the Windows test kit must fail, never shipped: at the moment
// it would show its message, the program ends with a status of its own.
#include "check/drive_io.h"

namespace drive_io {
void Show(const char*) {
  ExitProcess(7);
}
}  // namespace drive_io
