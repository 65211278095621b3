// The parts of a broken build's drive binding that it keeps as they are: the real open and close
// of kernel32. Each broken build links this and broken_build_show.cpp (the real dialog), or a
// dialog of its own, and defines the request it breaks, or links one that answers, so that it
// differs from the shipped program in what it breaks alone.
#include "check/drive_io.h"

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL Close(HANDLE handle) {
  return CloseHandle(handle);
}
}  // namespace drive_io
