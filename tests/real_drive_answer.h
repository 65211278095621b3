// What the first physical drive answers this process when asked as the program asks it, and so
// the message a press must show: nothing where the drive does not answer (under Wine, whose
// pass-through refuses the request, or without the rights to open the drive), else the verdict
// on the drive's own identity. On Windows run as administrator, drive 0 answers.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <string>

#include "check/disk_check.h"
#include "check/inquiry_block.h"
#include "expected_messages.h"

inline std::wstring MessageForTheRealDrive() {
  HANDLE drive = CreateFileA("\\\\.\\PHYSICALDRIVE0", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (drive == INVALID_HANDLE_VALUE) return L"";
  TInquiryBlock block;
  BuildInquiryBlock(block);
  DWORD returned = 0;
  const BOOL answered =
      DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, kInquiryRequestLength, &block,
                      kInquiryRequestLength, &returned, nullptr);
  CloseHandle(drive);
  if (!answered) return L"";
  return IsVMwareDiskText(InquiryIdText(block)) ? kFound : kTestInVMware;
}
