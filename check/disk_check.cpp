#include "check/disk_check.h"

#include <winioctl.h>
#include <ntddscsi.h>

#include "check/drive_io.h"
#include "check/inquiry_block.h"

HANDLE DriveHandle = 0;

namespace {
constexpr char kDrivePath[] = "\\\\.\\PHYSICALDRIVE0";
static_assert(sizeof kDrivePath - 1 == 18);
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x4D014);

bool IsOpenHandle(HANDLE handle) {
  return handle != 0 && handle != INVALID_HANDLE_VALUE;
}
}  // namespace

void ReleaseDriveHandle() {
  // Closing 0 or INVALID_HANDLE_VALUE is an error, and under a debugger an exception.
  if (IsOpenHandle(DriveHandle)) drive_io::Close(DriveHandle);
  DriveHandle = 0;
}

void RunDiskCheck() {
  // Each press opens the drive afresh; the earlier press's handle would otherwise pile up.
  ReleaseDriveHandle();
  DriveHandle =
      drive_io::Open(kDrivePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // The open is deliberately not tested: a failed open makes the request below fail, and that
  // is the one result that decides whether anything is said.
  TInquiryBlock block;
  BuildInquiryBlock(block);
  DWORD returned = 0;
  if (!drive_io::Control(DriveHandle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, kInquiryRequestLength,
                         &block, kInquiryRequestLength, &returned, nullptr)) {
    return;
  }
  drive_io::Show(IsVMwareDiskText(InquiryIdText(block)) ? SVMwareFound : STestInVMware);
}
