// The request of a broken build that the Windows test kit must fail, never shipped: it starts a
// thread that writes through a null pointer, a real access violation outside any window
// procedure that nothing handles, and reports the request as failed.
#include "check/drive_io.h"

namespace {
DWORD WINAPI WriteNowhere(void*) {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
}  // namespace

namespace drive_io {
BOOL Control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  if (HANDLE thread = CreateThread(nullptr, 0, WriteNowhere, nullptr, 0, nullptr)) {
    CloseHandle(thread);
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
}  // namespace drive_io
