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
  TextBuilder& operator<<(int64_t number) {
    char digits[24];
    size_t count = 0;
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : number;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (number < 0) Put('-');
    while (count) Put(digits[--count]);
    return *this;
  }
  TextBuilder& operator<<(int number) { return *this << static_cast<int64_t>(number); }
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
