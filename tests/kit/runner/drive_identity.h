// The first physical drive's identity as Windows itself tells it, through its storage query
// rather than the program's SCSI pass-through.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DriveIdentity {
  bool answered = false;
  DWORD error = 0;
  std::string vendor;
  std::string product;
  std::string revision;
};

DriveIdentity AskWindowsForTheDriveIdentity();

// The identity in a storage device descriptor as the query returns it: each field from its
// offset to its terminator or the end of what was returned, without the spaces around it; an
// offset of 0 or one past the end names no field.
DriveIdentity IdentityFromDescriptor(const std::vector<BYTE>& answer);

// The identity laid out as a disk's INQUIRY data lays it out from byte 8, each field cut or
// filled with spaces to its width (vendor 8, product 16, revision 4): what the text rule reads.
std::string AsInquiryText(const DriveIdentity& identity);
