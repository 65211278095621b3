// The binding of the shipped program: the real kernel32 and the real message dialog.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped) {
  return DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
}

BOOL Close(HANDLE handle) {
  return CloseHandle(handle);
}

void Show(const char* text) {
  ShowMessage(text);
}
}  // namespace drive_io
