/*
 * Checks both halves of an INQUIRY exchange with no device involved: the request block that
 * BuildInquiryBlock lays out, and the text that InquiryIdText takes from an answer. The layout
 * tests compare a built block with offsets and values worked out here; the text tests copy a
 * made-up answer into the data area and read the text back. BuildInquiryBlock must run before
 * Answer, which writes through the DataBuffer pointer it sets. The pointer width decides which of
 * the two layout tests after the first is compiled.
 */
#include "check/inquiry_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

const uint8_t* BytesOf(const TInquiryBlock& block) {
  return reinterpret_cast<const uint8_t*>(&block);
}

// A block that ends exactly where readable memory ends: any read past it faults.
class GuardedBlock {
 public:
  GuardedBlock() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    memory_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(memory_ + page_, page_, PAGE_NOACCESS, &old);
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    memory_ = static_cast<uint8_t*>(
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(memory_ + page_, page_, PROT_NONE);
#endif
    // The block starts its own size before the page boundary, so the first byte after it lies on
    // the inaccessible page. With 4096-byte pages and a 144-byte block it starts at offset 3952.
    block_ = new (memory_ + page_ - sizeof(TInquiryBlock)) TInquiryBlock;
  }
  // The block was built by placement new inside the mapping, so it goes with the pages and must
  // not be deleted on its own.
  ~GuardedBlock() {
#ifdef _WIN32
    VirtualFree(memory_, 0, MEM_RELEASE);
#else
    munmap(memory_, 2 * page_);
#endif
  }
  TInquiryBlock& Block() {
    return *block_;
  }

 private:
  size_t page_ = 0;
  uint8_t* memory_ = nullptr;
  TInquiryBlock* block_ = nullptr;
};

// Writes an answer into the data area as a driver would, leaving the rest as built.
void Answer(TInquiryBlock& block, const void* data, size_t size) {
  std::memcpy(static_cast<uint8_t*>(block.Header.DataBuffer), data, size);
}

TEST(InquiryBlock, BuiltOverGarbageHoldsExactlyTheRequestBytes) {
  alignas(TInquiryBlock) uint8_t storage[sizeof(TInquiryBlock)];
  std::memset(storage, 0xA5, sizeof storage);
  auto* block = new (storage) TInquiryBlock;
  // Overwrites whatever construction left, so a zero found below can only have been written by
  // BuildInquiryBlock.
  std::memset(block, 0xA5, sizeof *block);
  BuildInquiryBlock(*block);

  EXPECT_EQ(block->Header.DataBuffer, static_cast<void*>(block->InquiryData));
  const size_t bufferOffset = offsetof(TScsiPassThroughDirect, DataBuffer);
  const size_t senseOffsetField = offsetof(TScsiPassThroughDirect, SenseInfoOffset);
  const size_t cdb = offsetof(TScsiPassThroughDirect, Cdb);

  // Offsets missing from this map must be zero, padding included. The timeout 108000 is 0x1A5E0,
  // so offsets 16 to 18 hold E0, A5 and 01.
  std::map<size_t, uint8_t> expected = {
      {0, sizeof(TScsiPassThroughDirect)},
      {6, 12},
      {7, 32},
      {8, 1},
      {12, 64},
      {16, 108000 & 0xFF},
      {17, (108000 >> 8) & 0xFF},
      {18, (108000 >> 16) & 0xFF},
      {senseOffsetField, static_cast<uint8_t>(offsetof(TInquiryBlock, SenseData))},
      {cdb + 0, 0x12},
      {cdb + 4, 0x40},
  };
  // The address differs from run to run, so its bytes are added lowest first, as a little-endian
  // machine stores them. Zero bytes are left out because absence already means zero.
  uintptr_t address = reinterpret_cast<uintptr_t>(block->InquiryData);
  for (size_t i = 0; i < sizeof(void*); ++i) {
    const uint8_t byte = static_cast<uint8_t>(address >> (8 * i));
    if (byte) expected[bufferOffset + i] = byte;
  }
  const uint8_t* bytes = BytesOf(*block);
  for (size_t offset = 0; offset < sizeof *block; ++offset) {
    const auto found = expected.find(offset);
    const uint8_t want = found == expected.end() ? 0 : found->second;
    EXPECT_EQ(bytes[offset], want) << "at offset " << offset;
  }
}

#if UINTPTR_MAX == 0xFFFFFFFFu
TEST(InquiryBlock, ThirtyTwoBitLayoutIsTheDriversByteForByte) {
  TInquiryBlock block;
  BuildInquiryBlock(block);
  const uint8_t* bytes = BytesOf(block);
  EXPECT_EQ(sizeof block, 144u);
  EXPECT_EQ(bytes[0], 44);
  EXPECT_EQ(bytes[24], 48);
  EXPECT_EQ(bytes[28], 0x12);
  EXPECT_EQ(bytes[32], 0x40);
  uint32_t timeout;
  std::memcpy(&timeout, bytes + 16, 4);
  EXPECT_EQ(timeout, 108000u);
  uint32_t buffer;
  std::memcpy(&buffer, bytes + 20, 4);
  // The sense area starts at 48 and takes 32 bytes, so the data area begins at 80; its 64 bytes
  // bring the block to 144.
  EXPECT_EQ(buffer, reinterpret_cast<uintptr_t>(&block) + 80);
  EXPECT_EQ(kInquiryRequestLength, 80u);
}
#else
TEST(InquiryBlock, WideLayoutDerivesItsOffsetsAndAlignsTheDataArea) {
  TInquiryBlock block;
  BuildInquiryBlock(block);
  EXPECT_EQ(block.Header.SenseInfoOffset, offsetof(TInquiryBlock, SenseData));
  EXPECT_EQ(kInquiryRequestLength, offsetof(TInquiryBlock, InquiryData));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block.InquiryData) % 16, 0u);
  EXPECT_GE(kInquiryRequestLength, offsetof(TInquiryBlock, SenseData) + sizeof block.SenseData);
}
#endif

TEST(InquiryIdText, ThirtySixByteAnswerEndsAfterTheRevision) {
  TInquiryBlock block;
  BuildInquiryBlock(block);
  const char answer[36 + 1] =
      "\x00\x00\x05\x02\x1f\x00\x00\x00"
      "VMware  Virtual disk    1.0 ";
  // Only 36 bytes are copied, without the literal's own terminator. The text stops after 28
  // characters because BuildInquiryBlock left the rest of the data area zero.
  Answer(block, answer, 36);
  EXPECT_EQ(InquiryIdText(block), "VMware  Virtual disk    1.0 ");
}

TEST(InquiryIdText, ZeroAtByteEightGivesEmptyText) {
  TInquiryBlock block;
  BuildInquiryBlock(block);
  uint8_t answer[64];
  std::memset(answer, 'A', sizeof answer);
  answer[8] = 0;
  Answer(block, answer, sizeof answer);
  EXPECT_TRUE(InquiryIdText(block).empty());
}

TEST(InquiryIdText, FullDataAreaGivesFiftySixCharactersAndReadsNothingPastTheBlock) {
  GuardedBlock guarded;
  TInquiryBlock& block = guarded.Block();
  BuildInquiryBlock(block);
  uint8_t answer[64];
  // The values run from '0' to 'W' and are never zero, so only the end of the data area can stop
  // the text: 64 bytes less the 8 before it leave 56.
  for (size_t i = 0; i < sizeof answer; ++i) answer[i] = static_cast<uint8_t>('0' + i % 40);
  Answer(block, answer, sizeof answer);
  const std::string_view text = InquiryIdText(block);
  ASSERT_EQ(text.size(), 56u);
  EXPECT_EQ(text, std::string_view(reinterpret_cast<const char*>(answer) + 8, 56));
  // The view points into the block itself, so it is valid only as long as the block is.
  EXPECT_EQ(text.data() + text.size(), reinterpret_cast<const char*>(&block + 1));
}

TEST(InquiryIdText, CaseAndHighBytesComeThroughUnchanged) {
  TInquiryBlock block;
  BuildInquiryBlock(block);
  const char answer[] = "\0\0\0\0\0\0\0\0MiXeD \x80\xC9\xFF end";
  Answer(block, answer, sizeof answer);
  EXPECT_EQ(InquiryIdText(block), std::string_view("MiXeD \x80\xC9\xFF end"));
}

}  // namespace
