/*
 * Turns the numbers Windows gives into text by exact lookup in three fixed tables. A number
 * without an entry still comes back as text, only without a meaning, so callers need not check
 * first. Whether a status is a crash is decided from its bits and not from the table, so a status
 * can count as a crash and have no name.
 */
#include "statuses.h"

namespace {
struct Named {
  DWORD code;
  const wchar_t* name;
};

const Named kStatuses[] = {
    {0xC0000005, L"access violation"},
    {0xC000001D, L"illegal instruction"},
    {0xC0000094, L"integer division by zero"},
    {0xC00000FD, L"stack overflow"},
    {0xC0000135, L"a DLL it needs was not found"},
    {0xC0000139, L"an entry point it imports was not found"},
    {0xC0000142, L"a DLL it loads failed to start"},
    {0xC000007B, L"not a valid program for this Windows"},
    {0xC0000374, L"heap corruption"},
    {0xC0000409, L"stack buffer overrun, or a fail-fast exit"},
    {0xC000013A, L"ended by Ctrl+C"},
    {0x80000003, L"breakpoint"},
};

// These meanings hold for starting a program: error 5 reads differently in kFileErrors, so the
// function a caller picks decides the text.
const Named kStartErrors[] = {
    {ERROR_FILE_NOT_FOUND, L"the program is not there"},
    {ERROR_PATH_NOT_FOUND, L"its folder is not there"},
    {ERROR_ACCESS_DENIED,
     L"access denied: an antivirus program or a policy of this machine may block it"},
    {ERROR_INVALID_NAME,
     L"Windows refuses the program's path: the kit's folder may be too deep for Windows' path "
     L"limit"},
    {ERROR_BAD_EXE_FORMAT, L"not a valid program for this Windows"},
    {ERROR_FILENAME_EXCED_RANGE, L"the program's path is longer than Windows allows"},
    {216 /* ERROR_EXE_MACHINE_TYPE_MISMATCH */, L"the program is not made for this machine"},
    {225 /* ERROR_VIRUS_INFECTED */, L"Windows' antivirus reported it as a threat"},
    {740 /* ERROR_ELEVATION_REQUIRED */,
     L"it asks for administrator rights, which Windows grants a program started this way only "
     L"from an elevated run"},
    {1260 /* ERROR_ACCESS_DISABLED_BY_POLICY */, L"a policy of this machine blocks it"},
    {4551 /* ERROR_SYSTEM_INTEGRITY_POLICY_VIOLATION */,
     L"Windows' application control (Smart App Control, for one) blocks it"},
};

// What keeps the kit from writing a file where it must, as a maintainer meets each.
const Named kFileErrors[] = {
    {ERROR_ACCESS_DENIED,
     L"access denied: this user may not write there, the file is read-only or a folder, or an "
     L"antivirus program blocks it"},
    {ERROR_WRITE_PROTECT, L"the disk is write-protected"},
    {ERROR_SHARING_VIOLATION,
     L"another program has the file open: another run of the kit from the same folder, or an "
     L"antivirus program scanning it"},
    {ERROR_LOCK_VIOLATION, L"another program has locked the file"},
    {ERROR_HANDLE_DISK_FULL, L"the disk is full"},
    {ERROR_DISK_FULL, L"the disk is full"},
};

std::wstring Hex(DWORD value) {
  // Room for "0x", eight digits and the terminating zero.
  wchar_t text[11];
  wsprintfW(text, L"0x%08lX", static_cast<unsigned long>(value));
  return text;
}
}  // namespace

std::wstring StatusText(DWORD status) {
  for (const Named& named : kStatuses) {
    if (named.code == status) return Hex(status) + L" (" + named.name + L")";
  }
  return Hex(status);
}

// 0xC0000005 leaves 0xC0000000 under the mask and counts; exit status 1 leaves 0 and does not. The
// breakpoint, 0x80000003, has 8 as its top digit and so needs a test of its own.
bool IsCrashStatus(DWORD status) {
  // Exceptions' statuses carry the error severity; a program's own exit status does not.
  return (status & 0xF0000000u) == 0xC0000000u || status == 0x80000003u;
}

// 2 gives "error 2: the program is not there"; 87, which has no entry, gives "error 87".
std::wstring StartErrorText(DWORD error) {
  std::wstring text = L"error " + std::to_wstring(error);
  for (const Named& named : kStartErrors) {
    if (named.code == error) return text + L": " + named.name;
  }
  return text;
}

// A full disk can come as 39 or as 112; both have an entry, with the same words after the number.
std::wstring FileErrorText(DWORD error) {
  std::wstring text = L"error " + std::to_wstring(error);
  for (const Named& named : kFileErrors) {
    if (named.code == error) return text + L": " + named.name;
  }
  return text;
}
