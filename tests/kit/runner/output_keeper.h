// What a program the runner starts writes, kept within bounds whatever its amount, so that no
// test program can end the runner by what it writes: each line goes to a reader as it comes
// (cut at kLineLimit), the last kTailLines stay in memory, and all of it, up to a limit, goes to
// a file of its own, which says where it was cut.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

class OutputKeeper {
 public:
  static constexpr size_t kLineLimit = 64 * 1024;
  static constexpr size_t kTailLines = 40;
  static constexpr unsigned long long kFileLimit = 64ull << 20;

  // `file`: where all of it goes (none where empty, or where it cannot be made); `line`, if
  // given, hears each line.
  OutputKeeper(const std::wstring& file, std::function<void(const std::string&)> line,
               unsigned long long fileLimit = kFileLimit);
  ~OutputKeeper();
  OutputKeeper(const OutputKeeper&) = delete;
  OutputKeeper& operator=(const OutputKeeper&) = delete;

  void Take(const char* data, size_t size);
  // The last line, where the output did not end it.
  void Finish();

  const std::deque<std::string>& Tail() const { return tail_; }
  unsigned long long Bytes() const { return bytes_; }

 private:
  void EndLine();

  std::function<void(const std::string&)> line_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  unsigned long long fileLimit_;
  unsigned long long written_ = 0;
  unsigned long long bytes_ = 0;
  std::string current_;
  bool cut_ = false;  // the current line is longer than kLineLimit
  std::deque<std::string> tail_;
};
