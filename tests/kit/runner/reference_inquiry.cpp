#include "reference_inquiry.h"

#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>

namespace {
// Windows' own request header, with room after it for the sense data.
struct Request {
  SCSI_PASS_THROUGH_DIRECT header;
  UCHAR sense[32];
};

// What a standard INQUIRY answers at most that the text can come from, and more.
constexpr DWORD kDataLength = 96;
constexpr UCHAR kInquiry = 0x12;
}  // namespace

ReferenceAnswer AskDriveZeroForItsIdentity() {
  ReferenceAnswer answer;
  answer.data.assign(kDataLength, '\0');
  HANDLE drive =
      CreateFileW(L"\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE) {
    answer.error = GetLastError();
    return answer;
  }
  answer.opened = true;
  // A page of its own meets whatever alignment the adapter asks of the data.
  BYTE* data =
      static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!data) {
    answer.error = GetLastError();
    CloseHandle(drive);
    return answer;
  }
  Request request = {};
  request.header.Length = sizeof request.header;
  request.header.CdbLength = 6;
  request.header.SenseInfoLength = sizeof request.sense;
  request.header.DataIn = SCSI_IOCTL_DATA_IN;
  request.header.DataTransferLength = kDataLength;
  request.header.TimeOutValue = 10;
  request.header.DataBuffer = data;
  request.header.SenseInfoOffset = offsetof(Request, sense);
  request.header.Cdb[0] = kInquiry;
  request.header.Cdb[4] = static_cast<UCHAR>(kDataLength);
  DWORD returned = 0;
  answer.completed =
      DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                      sizeof request, &returned, nullptr) != FALSE;
  if (answer.completed) {
    answer.scsiStatus = request.header.ScsiStatus;
    // The port driver leaves in DataTransferLength what was really transferred.
    answer.dataLength = request.header.DataTransferLength;
    answer.data.assign(reinterpret_cast<const char*>(data), kDataLength);
    answer.answered = IsAStandardAnswer(answer.scsiStatus, answer.dataLength);
  } else {
    answer.error = GetLastError();
  }
  VirtualFree(data, 0, MEM_RELEASE);
  CloseHandle(drive);
  return answer;
}

bool IsAStandardAnswer(unsigned scsiStatus, DWORD dataLength) {
  constexpr unsigned kGood = 0x00;
  return scsiStatus == kGood && dataLength >= kStandardInquiryLength;
}

std::string IdentificationText(const std::string& data) {
  std::string text;
  for (size_t i = 8; i < 64 && i < data.size() && data[i] != '\0'; ++i) text += data[i];
  return text;
}

bool NamesAVirtualDisk(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("vmware") != std::string::npos || lower.find("virtual") != std::string::npos;
}
