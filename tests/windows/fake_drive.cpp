/*
 * Implements the drive_io functions on top of one shared FakeDrive. Each call is recorded before
 * its outcome is returned, so refused requests and bad closes show up in the lists too. Open adds
 * a handle to openHandles, Control accepts only handles found there, and Close removes them. A
 * request that succeeds copies `answer` to the address in the request header.
 */
#include "fake_drive.h"

#include <cstring>

#include "check/drive_io.h"

FakeDrive& FakeDrive::Get() {
  static FakeDrive drive;
  return drive;
}

void FakeDrive::Reset() {
  *this = FakeDrive();
}

std::vector<uint8_t> FakeDrive::InquiryData(const std::string& identity) {
  // Peripheral type 0 (disk), SPC-3, additional length for a 36-byte answer.
  std::vector<uint8_t> data = {0x00, 0x00, 0x05, 0x02, 0x1F, 0x00, 0x00, 0x00};
  data.insert(data.end(), identity.begin(), identity.end());
  return data;
}

namespace drive_io {
HANDLE Open(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
            DWORD disposition, DWORD flags, HANDLE templateFile) {
  FakeDrive& drive = FakeDrive::Get();
  HANDLE result = INVALID_HANDLE_VALUE;
  if (!drive.openFails) {
    // This counter is not part of FakeDrive, so Reset does not rewind it and a later test never
    // gets an earlier test's handle value. The first handle is 0x1004.
    static uintptr_t next = 0x1000;
    next += 4;
    result = reinterpret_cast<HANDLE>(next);
    drive.openHandles.insert(result);
  }
  drive.opens.push_back({path, access, share, security, disposition, flags, templateFile, result});
  drive.events.push_back("open " + std::to_string(reinterpret_cast<uintptr_t>(result)));
  if (result == INVALID_HANDLE_VALUE) SetLastError(ERROR_ACCESS_DENIED);
  return result;
}

BOOL Control(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
             LPDWORD returned, LPOVERLAPPED overlapped) {
  FakeDrive& drive = FakeDrive::Get();
  ControlCall call{device, code, in, inSize, out, outSize, returned, overlapped, {}};
  const auto* bytes = static_cast<const uint8_t*>(in);
  // The bytes are copied now because the caller may reuse or drop its block after the call. The
  // whole block is read whatever inSize says, so `in` must point to a full TInquiryBlock.
  call.block.assign(bytes, bytes + sizeof(TInquiryBlock));
  drive.controls.push_back(call);
  drive.events.push_back("control");
  if (!drive.openHandles.count(device)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (drive.requestFails) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto* header = static_cast<TScsiPassThroughDirect*>(in);
  // The shorter length wins: a 36-byte answer to a 64-byte request leaves the last 28 bytes as the
  // caller had them.
  const size_t size = drive.answer.size() < header->DataTransferLength ? drive.answer.size()
                                                                       : header->DataTransferLength;
  std::memcpy(header->DataBuffer, drive.answer.data(), size);
  if (returned) *returned = sizeof(TScsiPassThroughDirect);
  return TRUE;
}

BOOL Close(HANDLE handle) {
  FakeDrive& drive = FakeDrive::Get();
  drive.closes.push_back(handle);
  drive.events.push_back("close " + std::to_string(reinterpret_cast<uintptr_t>(handle)));
  // erase returns 0 for a handle that is not open, which catches both a second close and an
  // invalid handle.
  if (!drive.openHandles.erase(handle)) {
    ++drive.badCloses;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void Show(const char* text) {
  FakeDrive::Get().shown.push_back(text);
  FakeDrive::Get().events.push_back("show");
}
}  // namespace drive_io
