// A build that the Windows test kit must pass, never shipped: before its request it asks
// IsBadReadPtr about an address that holds nothing, which faults inside a system DLL and is
// handled there, as Windows' own DLLs and the security software hooked into every process do
// on real machines. Then it answers as the stand-ins that answer do.
#include "check/drive_io.h"

#include "stand_in_answer.h"

namespace drive_io {
BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped) {
  IsBadReadPtr(reinterpret_cast<const void*>(static_cast<ULONG_PTR>(0x10)), 16);
  return AnswerAsTheDriveOrAStandIn(device, code, in, inSize, out, outSize, returned, overlapped);
}
}  // namespace drive_io
