// The request of a broken build that the Windows test kit must fail, never shipped: the press
// ends the program at once with the status of an access violation, as a crash in the check would,
// whatever happens to exceptions raised inside a window procedure.
#include "check/drive_io.h"

namespace drive_io {
BOOL Control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
  return FALSE;
}
}  // namespace drive_io
