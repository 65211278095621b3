#include "check/inquiry_block.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

// Our mirror must be exactly what the platform's own header describes.
static_assert(sizeof(TScsiPassThroughDirect) == sizeof(SCSI_PASS_THROUGH_DIRECT));
#define KELVORN_SAME_OFFSET(field)                         \
  static_assert(offsetof(TScsiPassThroughDirect, field) == \
                offsetof(SCSI_PASS_THROUGH_DIRECT, field))
KELVORN_SAME_OFFSET(Length);
KELVORN_SAME_OFFSET(ScsiStatus);
KELVORN_SAME_OFFSET(PathId);
KELVORN_SAME_OFFSET(TargetId);
KELVORN_SAME_OFFSET(Lun);
KELVORN_SAME_OFFSET(CdbLength);
KELVORN_SAME_OFFSET(SenseInfoLength);
KELVORN_SAME_OFFSET(DataIn);
KELVORN_SAME_OFFSET(DataTransferLength);
KELVORN_SAME_OFFSET(TimeOutValue);
KELVORN_SAME_OFFSET(DataBuffer);
KELVORN_SAME_OFFSET(SenseInfoOffset);
KELVORN_SAME_OFFSET(Cdb);
#undef KELVORN_SAME_OFFSET
static_assert(SCSI_IOCTL_DATA_IN == 1);
#endif

namespace {
constexpr uint8_t kInquiryOperationCode = 0x12;
constexpr uint8_t kDataIn = 1;
constexpr uint32_t kTimeOutSeconds = 108000;
constexpr size_t kIdTextStart = 8;
}  // namespace

void BuildInquiryBlock(TInquiryBlock& block) {
  // Every field not set below must be zero, so the fill has to come first and cover it all.
  std::memset(&block, 0, sizeof block);
  TScsiPassThroughDirect& header = block.Header;
  header.Length = sizeof(TScsiPassThroughDirect);
  // Twelve, not six: the CDB is sent padded with zeros, as the drive has always been asked.
  header.CdbLength = 12;
  header.SenseInfoLength = sizeof block.SenseData;
  header.DataIn = kDataIn;
  header.DataTransferLength = sizeof block.InquiryData;
  header.TimeOutValue = kTimeOutSeconds;
  header.DataBuffer = block.InquiryData;
  header.SenseInfoOffset = offsetof(TInquiryBlock, SenseData);
  header.Cdb[0] = kInquiryOperationCode;
  header.Cdb[4] = sizeof block.InquiryData;
}

std::string_view InquiryIdText(const TInquiryBlock& block) {
  const char* start = reinterpret_cast<const char*>(block.InquiryData) + kIdTextStart;
  const size_t room = sizeof block.InquiryData - kIdTextStart;
  const void* zero = std::memchr(start, 0, room);
  const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - start) : room;
  return std::string_view(start, length);
}
