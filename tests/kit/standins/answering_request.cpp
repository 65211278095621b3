// A request that answers whatever the drive: for the broken builds whose fault is in what a
// press shows (see stand_in_answer.h).
#include "check/drive_io.h"

#include "stand_in_answer.h"

namespace drive_io {
BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped) {
  return AnswerAsTheDriveOrAStandIn(device, code, in, inSize, out, outSize, returned, overlapped);
}
}  // namespace drive_io
