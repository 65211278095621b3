// The drive binding of a broken build that the Windows test kit must fail, never shipped: the
// press ends the program at once with the status of an access violation, as a crash in the
// check would, whatever happens to exceptions raised inside a window procedure.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL Control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
  return FALSE;
}

BOOL Close(HANDLE handle) {
  return CloseHandle(handle);
}

void Show(const char* text) {
  ShowMessage(text);
}
}  // namespace drive_io
