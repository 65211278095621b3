/*
 * Asks Windows for the storage device descriptor of the first physical drive and cuts three text
 * fields out of the bytes it returns. Fetching and parsing are separate steps, so the parser works
 * on any byte buffer without a drive. A failure in either step leaves `answered` false and a
 * Windows error code in `error`.
 */
#include "drive_identity.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

namespace {
std::string Field(const std::vector<BYTE>& answer, DWORD offset) {
  if (offset == 0 || offset >= answer.size()) return {};
  std::string text;
  for (size_t i = offset; i < answer.size() && answer[i]; ++i) text += static_cast<char>(answer[i]);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string Laid(std::string field, size_t width) {
  // Resizing both cuts and fills: at width 8, a six-letter vendor gains two spaces, and a
  // ten-letter one loses its last two letters.
  field.resize(width, ' ');
  return field;
}
}  // namespace

DriveIdentity AskWindowsForTheDriveIdentity() {
  DriveIdentity identity;
  // The query needs no rights to read or write the drive.
  HANDLE drive = CreateFileW(L"\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE) {
    identity.error = GetLastError();
    return identity;
  }
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<BYTE> answer(4096);
  DWORD returned = 0;
  if (DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer.data(),
                      static_cast<DWORD>(answer.size()), &returned, nullptr)) {
    // Cut to what was written, so the parser's bounds checks don't take the zeros left in the 4096
    // bytes for part of the answer.
    answer.resize(returned);
    identity = IdentityFromDescriptor(answer);
  } else {
    // Read before the handle is closed, since that call may change the last error.
    identity.error = GetLastError();
  }
  CloseHandle(drive);
  return identity;
}

DriveIdentity IdentityFromDescriptor(const std::vector<BYTE>& answer) {
  DriveIdentity identity;
  // Without this check the copy below would read past the end of a short answer.
  if (answer.size() < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    identity.error = ERROR_INSUFFICIENT_BUFFER;
    return identity;
  }
  STORAGE_DEVICE_DESCRIPTOR descriptor;
  memcpy(&descriptor, answer.data(), sizeof descriptor);
  identity.answered = true;
  identity.vendor = Field(answer, descriptor.VendorIdOffset);
  identity.product = Field(answer, descriptor.ProductIdOffset);
  identity.revision = Field(answer, descriptor.ProductRevisionOffset);
  return identity;
}

std::string AsInquiryText(const DriveIdentity& identity) {
  return Laid(identity.vendor, 8) + Laid(identity.product, 16) + Laid(identity.revision, 4);
}
