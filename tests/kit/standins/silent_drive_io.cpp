// The drive binding of a broken build that the Windows test kit must fail, never shipped: the
// real kernel32 and dialog, except that the request never reaches the drive and is reported as
// failed, so that every press ends quietly whatever the drive would answer.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL Control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL Close(HANDLE handle) {
  return CloseHandle(handle);
}

void Show(const char* text) {
  ShowMessage(text);
}
}  // namespace drive_io
