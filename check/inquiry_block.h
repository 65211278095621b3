// The one request Kelvorn ever sends to a disk, and where the answer lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Mirrors the platform's SCSI_PASS_THROUGH_DIRECT field for field, in fixed-width types, so that
// the block can be built and inspected on any host, not only against the Windows headers.
struct TScsiPassThroughDirect {
  uint16_t Length;
  uint8_t ScsiStatus;
  uint8_t PathId;
  uint8_t TargetId;
  uint8_t Lun;
  uint8_t CdbLength;
  uint8_t SenseInfoLength;
  uint8_t DataIn;
  uint32_t DataTransferLength;
  uint32_t TimeOutValue;
  void* DataBuffer;
  uint32_t SenseInfoOffset;
  uint8_t Cdb[16];
};

struct TInquiryBlock {
  TScsiPassThroughDirect Header;
  uint32_t Filler;
  uint8_t SenseData[32];
  // Storage adapters may refuse a data buffer that is not aligned to their needs; 16 bytes
  // satisfies every adapter we know of, and in the 32-bit layout offset 80 already is.
  alignas(16) uint8_t InquiryData[64];
};

// The part of the block that travels as the request's input and output buffer: header, filler
// and sense area. The INQUIRY data is reached through Header.DataBuffer instead.
constexpr uint32_t kInquiryRequestLength = offsetof(TInquiryBlock, InquiryData);

static_assert(offsetof(TInquiryBlock, Header) == 0);

#if UINTPTR_MAX == 0xFFFFFFFFu
// The layout a 32-bit Windows process hands to the storage driver, byte for byte.
static_assert(sizeof(TScsiPassThroughDirect) == 44);
static_assert(offsetof(TScsiPassThroughDirect, ScsiStatus) == 2);
static_assert(offsetof(TScsiPassThroughDirect, PathId) == 3);
static_assert(offsetof(TScsiPassThroughDirect, TargetId) == 4);
static_assert(offsetof(TScsiPassThroughDirect, Lun) == 5);
static_assert(offsetof(TScsiPassThroughDirect, CdbLength) == 6);
static_assert(offsetof(TScsiPassThroughDirect, SenseInfoLength) == 7);
static_assert(offsetof(TScsiPassThroughDirect, DataIn) == 8);
static_assert(offsetof(TScsiPassThroughDirect, DataTransferLength) == 12);
static_assert(offsetof(TScsiPassThroughDirect, TimeOutValue) == 16);
static_assert(offsetof(TScsiPassThroughDirect, DataBuffer) == 20);
static_assert(offsetof(TScsiPassThroughDirect, SenseInfoOffset) == 24);
static_assert(offsetof(TScsiPassThroughDirect, Cdb) == 28);
static_assert(offsetof(TInquiryBlock, Filler) == 44);
static_assert(offsetof(TInquiryBlock, SenseData) == 48);
static_assert(offsetof(TInquiryBlock, InquiryData) == 80);
static_assert(sizeof(TInquiryBlock) == 144);
static_assert(kInquiryRequestLength == 80);
#endif

// Zero-fills the whole block, then writes a standard INQUIRY (EVPD 0, page 0, 64 bytes)
// whose data lands in this very block's InquiryData.
void BuildInquiryBlock(TInquiryBlock& block);

// The vendor, product and revision text of an answered INQUIRY: from byte 8 of the data up to
// the first zero byte, never past the end of the data area. Points into the block.
std::string_view InquiryIdText(const TInquiryBlock& block);
