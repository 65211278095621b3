// Asks the first physical disk who made it and tells the user whether that is a VMware disk.
#pragma once

#include <string_view>

// The two verdicts, held as their code page 936 bytes.
// "检测到 VMware Workstation!!!": VMware Workstation detected.
inline constexpr char SVMwareFound[] = "\xBC\xEC\xB2\xE2\xB5\xBD VMware Workstation!!!";
// "请在VMware中测试!": please run this test inside VMware.
inline constexpr char STestInVMware[] = "\xC7\xEB\xD4\xDAVMware\xD6\xD0\xB2\xE2\xCA\xD4!";

static_assert(sizeof SVMwareFound - 1 == 28);
static_assert(sizeof STestInVMware - 1 == 17);

// True when the text names VMware or a virtual disk. Only 'A' to 'Z' fold: a disk's identity is
// ASCII, and no locale may turn some other byte into a match.
bool IsVMwareDiskText(std::string_view text);

#ifdef _WIN32
#include <windows.h>

// The handle of the most recent press's open, or 0 before the first press. It may hold
// INVALID_HANDLE_VALUE when that open failed.
extern HANDLE DriveHandle;

// One press of the button: open drive 0, send one INQUIRY, show the verdict when it answered.
void RunDiskCheck();

// Closes whatever DriveHandle holds, if it holds a real handle, and empties it.
void ReleaseDriveHandle();
#endif
