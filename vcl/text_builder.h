// Builds a short message in a caller's buffer; never overruns it, cuts what does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TextBuilder {
 public:
  TextBuilder(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
    if (capacity_) buffer_[0] = 0;
  }
  TextBuilder& operator<<(std::string_view text) {
    for (char c : text) Put(c);
    return *this;
  }
  // 32 bits are enough for what a message names (a line, a character), and spare a 32-bit
  // program the runtime library's 64-bit division.
  TextBuilder& operator<<(int32_t number) {
    char digits[12];
    size_t count = 0;
    uint32_t magnitude = number < 0 ? 0 - static_cast<uint32_t>(number) : number;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (number < 0) Put('-');
    while (count) Put(digits[--count]);
    return *this;
  }
  std::string_view View() const { return std::string_view(buffer_, length_); }

 private:
  void Put(char c) {
    if (length_ + 1 >= capacity_) return;
    buffer_[length_++] = c;
    buffer_[length_] = 0;
  }
  char* buffer_;
  size_t capacity_;
  size_t length_ = 0;
};
