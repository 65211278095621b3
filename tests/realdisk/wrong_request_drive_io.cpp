// The request of the real-disk test's negative control, never shipped: the request's data is
// sent to a buffer of the binding's own instead of the block's, as it would be from a block
// copied after it was built. A real disk test that passes with this program cannot tell a right
// request from a wrong one.
#include "check/drive_io.h"

#include "check/inquiry_block.h"

namespace {
uint8_t elsewhere[sizeof TInquiryBlock::InquiryData];
}  // namespace

namespace drive_io {
BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped) {
  static_cast<TInquiryBlock*>(in)->Header.DataBuffer = elsewhere;
  return DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
}
}  // namespace drive_io
