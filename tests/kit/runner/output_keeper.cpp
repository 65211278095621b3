/*
 * Splits a stream of bytes, arriving in pieces of any size, into lines while copying the raw bytes
 * to a file. Take gathers an unfinished line in current_ across calls, and EndLine hands each
 * finished one to the callback and the tail. Finish must follow the last Take, or a line without a
 * line feed is never told; the destructor only closes the file.
 */
#include "output_keeper.h"

#include <cstring>

OutputKeeper::OutputKeeper(const std::wstring& file, std::function<void(const std::string&)> line,
                           unsigned long long fileLimit)
    : line_(std::move(line)), fileLimit_(fileLimit) {
  if (!file.empty()) {
    file_ = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  }
}

OutputKeeper::~OutputKeeper() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void OutputKeeper::Take(const char* data, size_t size) {
  bytes_ += size;
  if (file_ != INVALID_HANDLE_VALUE && written_ < fileLimit_) {
    const unsigned long long room = fileLimit_ - written_;
    const DWORD part = static_cast<DWORD>(size < room ? size : room);
    DWORD done = 0;
    WriteFile(file_, data, part, &done, nullptr);
    written_ += part;
    if (part < size) {
      static const char kCut[] = "\r\n[the kit keeps no more of what it wrote]\r\n";
      WriteFile(file_, kCut, sizeof kCut - 1, &done, nullptr);
    }
  }
  while (size) {
    const char* end = static_cast<const char*>(memchr(data, '\n', size));
    const size_t part = end ? static_cast<size_t>(end - data) : size;
    // Cannot wrap below zero, as current_ never grows past kLineLimit. With 65,530 bytes held and
    // 10 more coming, room is 6: six are kept and the line is marked cut.
    const size_t room = kLineLimit - current_.size();
    current_.append(data, part < room ? part : room);
    if (part > room) cut_ = true;
    if (!end) break;
    EndLine();
    data += part + 1;
    size -= part + 1;
  }
}

void OutputKeeper::Finish() {
  if (!current_.empty() || cut_) EndLine();
}

void OutputKeeper::EndLine() {
  // Done here rather than in Take, so a CR LF split between two calls still loses its CR.
  if (!current_.empty() && current_.back() == '\r') current_.pop_back();
  if (cut_) current_ += " [cut]";
  if (line_) line_(current_);
  tail_.push_back(current_);
  if (tail_.size() > kTailLines) tail_.pop_front();
  current_.clear();
  cut_ = false;
}
