// The kit's own look at drive 0, beside the program's: one standard INQUIRY through the direct
// SCSI pass-through, sent by code of the kit's own, so that a press is judged by what the drive
// answers on this machine at this moment.
#pragma once

#include <windows.h>

#include <string>

struct ReferenceAnswer {
  bool opened = false;  // drive 0 opened for reading and writing
  // The drive answered with standard INQUIRY data: the pass-through reported success (as the
  // program counts an answer), the SCSI status is GOOD and at least the 36 bytes that hold
  // vendor, product and revision came back.
  bool answered = false;
  DWORD error = 0;  // why the pass-through failed, as Windows told it
  unsigned scsiStatus = 0;
  std::string data;        // the INQUIRY data, zero-filled past what the drive returned
  bool completed = false;  // the pass-through reported success, answer or not
  DWORD dataLength = 0;    // bytes of data the drive returned
};

ReferenceAnswer AskDriveZeroForItsIdentity();

// The bytes of standard INQUIRY data up to the end of the product revision level.
constexpr DWORD kStandardInquiryLength = 36;

// Whether a request the pass-through completed is an answer to judge by: SCSI status GOOD and at
// least the standard data's 36 bytes.
bool IsAStandardAnswer(unsigned scsiStatus, DWORD dataLength);

// The identification text a program reads from the data: from byte 8 to the first zero byte,
// within the first 64 bytes.
std::string IdentificationText(const std::string& data);

// Whether a text names VMware or a virtual disk: "vmware" or "virtual" in any case of the
// letters A to Z, anywhere in it.
bool NamesAVirtualDisk(const std::string& text);
