// The parts of a broken build's drive binding that it keeps as they are: the real open and close
// of kernel32 and the real dialog. Each broken build links this and defines only the request it
// breaks, drive_io::Control, so that it differs from the shipped program in that call alone.
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL Close(HANDLE handle) {
  return CloseHandle(handle);
}

void Show(const char* text) {
  ShowMessage(text);
}
}  // namespace drive_io
