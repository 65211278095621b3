// The request of a broken build that the Windows test kit must fail, never shipped: it never
// reaches the drive and is reported as failed, so that every press ends quietly whatever the
// drive would answer.
#include "check/drive_io.h"

namespace drive_io {
BOOL Control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
}  // namespace drive_io
