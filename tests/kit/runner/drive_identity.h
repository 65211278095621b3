// The first physical drive's identity as Windows itself tells it, through its storage query
// rather than the program's SCSI pass-through.
#pragma once

#include <windows.h>

#include <string>

struct DriveIdentity {
  bool answered = false;
  DWORD error = 0;
  std::string vendor;
  std::string product;
  std::string revision;
};

DriveIdentity AskWindowsForTheDriveIdentity();

// The identity laid out as a disk's INQUIRY data lays it out from byte 8, each field cut or
// filled with spaces to its width (vendor 8, product 16, revision 4): what the text rule reads.
std::string AsInquiryText(const DriveIdentity& identity);
