// One check's own code, natively, for callgrind to count: build the request block, take the
// drive's answer, pull the identity text out and judge it. The operating system's part (the
// request itself) is left out; a fixed answer stands in for it.
#include <cstdio>
#include <cstring>

#include "check/disk_check.h"
#include "check/inquiry_block.h"

// Counts every heap allocation made while a check runs: operator new ends in malloc too.
extern "C" void* __libc_malloc(size_t size);
static bool counting = false;
static int allocations = 0;
extern "C" void* malloc(size_t size) {
  if (counting) ++allocations;
  return __libc_malloc(size);
}

namespace {
const unsigned char kAnswer[36] = {0,   0,   5,   2,   0x1F, 0,   0,   0,   'A', 'T', 'A', ' ',
                                   ' ', ' ', ' ', ' ', 'S',  'a', 'm', 's', 'u', 'n', 'g', ' ',
                                   'S', 'S', 'D', ' ', '8',  '7', '0', ' ', '2', 'B', '6', 'Q'};
}  // namespace

extern "C" __attribute__((noinline)) bool KelvornOneCheck() {
  TInquiryBlock block;
  BuildInquiryBlock(block);
  std::memcpy(block.Header.DataBuffer, kAnswer, sizeof kAnswer);  // what the driver writes
  return IsVMwareDiskText(InquiryIdText(block));
}

int main() {
  counting = true;
  const bool vmware = KelvornOneCheck();
  counting = false;
  std::printf("verdict: %s\nheap allocations in one check: %d\n", vmware ? "VMware" : "not VMware",
              allocations);
  return allocations == 0 ? 0 : 1;
}
