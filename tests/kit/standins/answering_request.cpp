// A request that answers whatever the drive: for the broken builds whose fault is in what a
// press shows, so that they show something under Wine too, whose drive does not answer. Where
// the drive answers (VMware's disk in the real-disk guest) it is the drive's own answer; where
// not, that of a disk of no virtual machine, as the identity that Wine's storage query reports.
#include "check/drive_io.h"

#include <cstring>

#include "check/inquiry_block.h"

namespace drive_io {
BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped) {
  if (DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped)) return TRUE;
  auto* header = static_cast<TScsiPassThroughDirect*>(in);
  auto* data = static_cast<unsigned char*>(header->DataBuffer);
  const char identity[] = "ATA     Stand-in disk   1.0 ";
  data[4] = 0x1F;  // 36 bytes in all
  std::memcpy(data + 8, identity, sizeof identity - 1);
  if (returned) *returned = sizeof(TScsiPassThroughDirect);
  return TRUE;
}
}  // namespace drive_io
