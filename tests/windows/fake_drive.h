// A stand-in for drive 0 and the message dialog, linked in place of the real binding. It records
// every argument the check passes and answers as a driver does: by writing INQUIRY data
// through the request header's DataBuffer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "check/inquiry_block.h"

struct OpenCall {
  std::string path;
  DWORD access;
  DWORD share;
  LPSECURITY_ATTRIBUTES security;
  DWORD disposition;
  DWORD flags;
  HANDLE templateFile;
  HANDLE result;
};

struct ControlCall {
  HANDLE device;
  DWORD code;
  LPVOID in;
  DWORD inSize;
  LPVOID out;
  DWORD outSize;
  LPDWORD returned;
  LPOVERLAPPED overlapped;
  std::vector<uint8_t> block;  // the whole block as it arrived
};

class FakeDrive {
 public:
  static FakeDrive& Get();
  void Reset();

  // What the next presses meet.
  bool openFails = false;
  bool requestFails = false;
  std::vector<uint8_t> answer;

  std::vector<OpenCall> opens;
  std::vector<ControlCall> controls;
  std::vector<HANDLE> closes;
  std::vector<std::string> shown;
  std::vector<std::string> events;  // "open N", "close N", "control", "show" in call order
  std::set<HANDLE> openHandles;
  int badCloses = 0;  // closes of a handle that was not open

  static std::vector<uint8_t> InquiryData(const std::string& identity);

 private:
};
