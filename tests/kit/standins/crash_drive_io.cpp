// The request of a broken build that the Windows test kit must fail, never shipped: it writes
// through a null pointer, a real access violation inside the press, which Windows and Wine may
// swallow where they called the window procedure.
#include "check/drive_io.h"

namespace drive_io {
BOOL Control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  return FALSE;
}
}  // namespace drive_io
