// SHA-256 (FIPS 180-4), to check the kit's files against its SHA256SUMS on any Windows: Windows
// XP's own providers have no SHA-256 by that name, and certutil came with Windows 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
 public:
  Sha256();
  void Add(const void* data, size_t size);
  // The digest in lower-case hexadecimal, as sha256sum writes it.
  std::string Hex();

 private:
  void Block(const uint8_t* block);
  uint32_t state_[8];
  uint8_t pending_[64];
  size_t pendingSize_ = 0;
  uint64_t length_ = 0;
};
