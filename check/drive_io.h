// The operating-system calls the disk check makes, gathered in one place so that a test program
// can link a stand-in drive in their place. Each program links exactly one binding.
#pragma once

#include <windows.h>

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped);
BOOL Close(HANDLE handle);
void Show(const char* text);
}  // namespace drive_io
