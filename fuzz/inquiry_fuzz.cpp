// Arbitrary disk answers through the block's text rule and the verdict, checked against a
// plain reading of the rule.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/disk_check.h"
#include "check/inquiry_block.h"

namespace {
bool ReferenceVerdict(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text.find("vmware") != std::string::npos || text.find("virtual") != std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The block on the heap, sized exactly, so that AddressSanitizer sees any read past it.
  auto* block = static_cast<TInquiryBlock*>(std::malloc(sizeof(TInquiryBlock)));
  BuildInquiryBlock(*block);
  const size_t answered = size < sizeof block->InquiryData ? size : sizeof block->InquiryData;
  std::memcpy(block->Header.DataBuffer, data, answered);

  const std::string_view text = InquiryIdText(*block);
  if (text.size() > 56) std::abort();
  if (text.find('\0') != std::string_view::npos) std::abort();
  const std::string expected(reinterpret_cast<const char*>(block->InquiryData) + 8,
                             strnlen(reinterpret_cast<const char*>(block->InquiryData) + 8, 56));
  if (text != expected) std::abort();
  if (IsVMwareDiskText(text) != ReferenceVerdict(std::string(text))) std::abort();
  std::free(block);
  return 0;
}
