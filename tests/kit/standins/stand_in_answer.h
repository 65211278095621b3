// What the stand-ins whose fault is in what a press shows answer where the drive does not, so
// that they show something under Wine too, whose drive does not answer: a disk of no virtual
// machine, as the identity that Wine's storage query reports.
#pragma once

#include <windows.h>

#include <cstring>

#include "check/inquiry_block.h"

// The drive's own answer where it gives one (VMware's disk in the real-disk guest); else the
// stand-in disk's.
inline BOOL AnswerAsTheDriveOrAStandIn(HANDLE device, DWORD code, LPVOID in, DWORD inSize,
                                       LPVOID out, DWORD outSize, LPDWORD returned,
                                       LPOVERLAPPED overlapped) {
  if (DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped)) return TRUE;
  auto* header = static_cast<TScsiPassThroughDirect*>(in);
  auto* data = static_cast<unsigned char*>(header->DataBuffer);
  const char identity[] = "ATA     Stand-in disk   1.0 ";
  data[4] = 0x1F;  // 36 bytes in all
  std::memcpy(data + 8, identity, sizeof identity - 1);
  if (returned) *returned = sizeof(TScsiPassThroughDirect);
  return TRUE;
}
