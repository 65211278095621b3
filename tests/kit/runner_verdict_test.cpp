// The rules the kit judges a press by, the drive identity it reads from Windows' storage query,
// and its own reading of the drive's answer: under Wine the drive does not answer and the query
// is not answered, so only these cases show a contradiction, a silent press on a drive that
// answers, a crash or an odd descriptor being judged as the kit says.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/drive_identity.h"
#include "runner/reference_inquiry.h"
#include "runner/statuses.h"
#include "runner/verdict.h"
#include "tests/expected_messages.h"

namespace {

PressOutcome ShownMessage(const wchar_t* text) {
  PressOutcome press;
  press.started = press.windowFound = press.ended = true;
  press.message = text != nullptr;
  if (text) {
    press.text = text;
    press.caption = L"Kelvorn";
  }
  return press;
}

DriveIdentity Told(const char* vendor, const char* product, const char* revision) {
  DriveIdentity identity;
  identity.answered = true;
  identity.vendor = vendor;
  identity.product = product;
  identity.revision = revision;
  return identity;
}

// A drive that answered the kit's own INQUIRY with this vendor, product and revision.
ReferenceAnswer Answered(const std::string& text) {
  ReferenceAnswer reference;
  reference.opened = reference.answered = reference.completed = true;
  reference.dataLength = 36;
  reference.data.assign(96, '\0');
  reference.data.replace(8, text.size(), text);
  return reference;
}

// A request the pass-through completed, with this SCSI status and this much data.
ReferenceAnswer Completed(unsigned scsiStatus, DWORD dataLength) {
  ReferenceAnswer reference = Answered("VMware  Virtual disk    1.0 ");
  reference.scsiStatus = scsiStatus;
  reference.dataLength = dataLength;
  reference.answered = IsAStandardAnswer(scsiStatus, dataLength);
  return reference;
}

ReferenceAnswer Refused(DWORD error) {
  ReferenceAnswer reference;
  reference.opened = true;
  reference.error = error;
  return reference;
}

struct Fault {
  const char* what;
  void (*spoil)(PressOutcome&);
  std::wstring told;
};

// Each in the order the kit judges: a press that went wrong in two ways is told by the first.
const Fault kFaults[] = {
    {"did not start",
     [](PressOutcome& p) {
       p.started = false;
       p.startError = ERROR_FILE_NOT_FOUND;
     },
     L"could not start it (error 2: the program is not there)"},
    {"needs elevation",
     [](PressOutcome& p) {
       p.started = false;
       p.startError = 740;
     },
     L"could not start it (error 740: it asks for administrator rights, which Windows grants a "
     L"program started this way only from an elevated run)"},
    {"a path Windows refuses",
     [](PressOutcome& p) {
       p.started = false;
       p.startError = ERROR_INVALID_NAME;
     },
     L"could not start it (error 123: Windows refuses the program's path: the kit's folder may "
     L"be too deep for Windows' path limit)"},
    {"crashed, and stopped answering before",
     [](PressOutcome& p) {
       p.crashed = p.hung = true;
       p.crashStatus = EXCEPTION_ACCESS_VIOLATION;
     },
     L"it crashed: 0xC0000005 (access violation)"},
    {"a DLL it needs was not found",
     [](PressOutcome& p) {
       p.crashed = true;
       p.windowFound = false;
       p.crashStatus = 0xC0000135;
     },
     L"it crashed: 0xC0000135 (a DLL it needs was not found)"},
    {"an entry point it imports was not found",
     [](PressOutcome& p) {
       p.crashed = true;
       p.windowFound = false;
       p.crashStatus = 0xC0000139;
     },
     L"it crashed: 0xC0000139 (an entry point it imports was not found)"},
    {"ended by itself",
     [](PressOutcome& p) {
       p.crashed = true;
       p.crashStatus = 1;
     },
     L"it ended by itself with status 0x00000001 before its window was closed"},
    {"no window", [](PressOutcome& p) { p.windowFound = false; },
     L"its window with the button did not come up"},
    {"hung, with a message of neither kind",
     [](PressOutcome& p) {
       p.hung = true;
       p.text = L"Error";
     },
     L"it stopped answering after the press"},
    {"a message not its own, and no end",
     [](PressOutcome& p) {
       p.text = L"Error";
       p.ended = false;
     },
     L"it showed a message of neither kind: \"Error\""},
    {"stayed after the close", [](PressOutcome& p) { p.ended = false; },
     L"it did not end when its window was closed"},
    {"a status other than 0 after the close", [](PressOutcome& p) { p.exitCode = 3; },
     L"it ended with status 0x00000003 when its window was closed"},
};

TEST(KitPress, TellsEachWayAProgramCanGoWrongByTheFirst) {
  for (const Fault& fault : kFaults) {
    PressOutcome press = ShownMessage(kFound);
    fault.spoil(press);
    const PressVerdict verdict = JudgePress(press);
    EXPECT_EQ(verdict.result, Judged::Failed) << fault.what;
    EXPECT_EQ(verdict.told, fault.told) << fault.what;
    // A fault in the press is a fault whatever the drive answered, or if it answered at all.
    for (const ReferenceAnswer& reference :
         {Answered("VMware  Virtual disk    1.0 "), Refused(ERROR_NOT_SUPPORTED)}) {
      const PressVerdict onTheDrive =
          JudgeRealDrivePress(press, reference, Told("VMware", "Virtual disk", "1.0"));
      EXPECT_EQ(onTheDrive.result, Judged::Failed) << fault.what;
      EXPECT_EQ(onTheDrive.told, fault.told) << fault.what;
    }
  }
}

TEST(KitPress, PassesEitherMessageOrNoneWhenNothingElseIsKnown) {
  const PressVerdict found = JudgePress(ShownMessage(kFound));
  EXPECT_EQ(found.result, Judged::Passed);
  EXPECT_EQ(found.told, std::wstring(L"showed \"") + kFound + L"\" captioned \"Kelvorn\"");
  EXPECT_EQ(JudgePress(ShownMessage(kTestInVMware)).result, Judged::Passed);
  const PressVerdict none = JudgePress(ShownMessage(nullptr));
  EXPECT_EQ(none.result, Judged::Passed);
  EXPECT_EQ(none.told, L"showed no message");
}

TEST(KitRealDrive, HoldsThePressToWhatTheDriveAnsweredTheKit) {
  struct Case {
    const char* what;
    ReferenceAnswer reference;
    DriveIdentity identity;
    const wchar_t* shown;  // nullptr: no message came up
    Judged result;
    const wchar_t* told;  // what the verdict must say, in part
  };
  const ReferenceAnswer vmware = Answered("VMware  Virtual disk    1.0 ");
  const ReferenceAnswer samsung = Answered("ATA     Samsung SSD 870 2B6Q");
  const DriveIdentity vmwareTold = Told("VMware", "Virtual disk", "1.0");
  const DriveIdentity samsungTold = Told("", "Samsung SSD 870 EVO 1TB", "SVT0");
  const Case cases[] = {
      {"VMware's disk, the VMware message", vmware, vmwareTold, kFound, Judged::Passed,
       L"as the text rule gives for what drive 0 answered, \"VMware  Virtual disk    1.0 \""},
      {"VMware's disk, the other message", vmware, vmwareTold, kTestInVMware, Judged::Failed,
       L"where the text rule gives"},
      {"VMware's disk, nothing shown", vmware, vmwareTold, nullptr, Judged::Failed,
       L"showed nothing, though drive 0 answered the direct SCSI pass-through with \"VMware  "
       L"Virtual disk    1.0 \""},
      {"VMware's disk, nothing shown, no identity", vmware, DriveIdentity{}, nullptr,
       Judged::Failed, L"showed nothing"},
      {"another disk, the other message", samsung, samsungTold, kTestInVMware, Judged::Passed,
       L"as the text rule gives"},
      {"another disk, the VMware message", samsung, DriveIdentity{}, kFound, Judged::Failed,
       L"where the text rule gives"},
      {"an answer the storage query contradicts", vmware, samsungTold, kFound, Judged::Failed,
       L"contradicts the identity Windows' storage query reports"},
      // Where the kit's own request gets no answer, no message can be judged by the drive.
      {"no answer, nothing shown", Refused(ERROR_NOT_SUPPORTED), DriveIdentity{}, nullptr,
       Judged::NotRun, L"drive 0 does not answer the direct SCSI pass-through (error 50)"},
      {"no answer, a message", Refused(ERROR_NOT_SUPPORTED), DriveIdentity{}, kFound,
       Judged::NotRun, L"drive 0 does not answer"},
      {"no answer, a message the storage query contradicts", Refused(ERROR_NOT_SUPPORTED),
       samsungTold, kFound, Judged::Failed,
       L"contradicts the identity Windows' storage query reports"},
      {"drive 0 did not open", ReferenceAnswer{false, false, ERROR_FILE_NOT_FOUND, 0, {}},
       DriveIdentity{}, nullptr, Judged::NotRun,
       L"drive 0 does not open for the direct SCSI pass-through (error 2)"},
      {"a request completed with CHECK CONDITION", Completed(0x02, 0), DriveIdentity{}, nullptr,
       Judged::NotRun,
       L"drive 0 does not answer the direct SCSI pass-through with standard INQUIRY data (SCSI "
       L"status 0x02, 0 bytes of the 36 it needs at least)"},
      {"a request completed GOOD with too little data", Completed(0x00, 8), DriveIdentity{},
       kTestInVMware, Judged::NotRun, L"(SCSI status 0x00 GOOD, 8 bytes of the 36"},
  };
  for (const Case& c : cases) {
    const PressVerdict verdict =
        JudgeRealDrivePress(ShownMessage(c.shown), c.reference, c.identity);
    EXPECT_EQ(verdict.result, c.result) << c.what;
    EXPECT_NE(verdict.told.find(c.told), std::wstring::npos) << c.what << ": " << verdict.told;
  }
}

TEST(KitRealDrive, CountsOnlyGoodStatusWithTheStandardDataAsAnAnswer) {
  const struct {
    unsigned status;
    DWORD length;
    bool answer;
  } cases[] = {{0x00, 36, true},  {0x00, 96, true},  {0x00, 35, false}, {0x00, 0, false},
               {0x02, 96, false}, {0x08, 36, false}, {0x18, 36, false}, {0x28, 96, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsAStandardAnswer(c.status, c.length), c.answer)
        << "status " << c.status << ", " << c.length << " bytes";
  }
}

TEST(KitRealDrive, ReadsTheAnswerAsTheTextRuleDoes) {
  // From byte 8 to the first zero byte, within the first 64 bytes.
  EXPECT_EQ(IdentificationText(Answered("VMware  Virtual disk    1.0 ").data),
            "VMware  Virtual disk    1.0 ");
  EXPECT_EQ(IdentificationText(Answered("").data), "");
  std::string longAnswer(96, 'x');
  EXPECT_EQ(IdentificationText(longAnswer), std::string(56, 'x'));
  EXPECT_EQ(IdentificationText(std::string(20, 'y')), std::string(12, 'y'));
  // Either word in any case of A to Z, across the fields; no other letter is folded.
  EXPECT_TRUE(NamesAVirtualDisk("Msft    Virtual Disk    1.0 "));
  EXPECT_TRUE(NamesAVirtualDisk("QEMU    VMWARE"));
  EXPECT_TRUE(
      NamesAVirtualDisk("ACME  VM"
                        "ware disk"));
  EXPECT_FALSE(NamesAVirtualDisk("QEMU    QEMU HARDDISK   2.5+"));
  EXPECT_FALSE(NamesAVirtualDisk("VMW\xC3\x84RE"));
  EXPECT_FALSE(NamesAVirtualDisk(""));
  // An ATA disk: no vendor, and the model beyond 16 characters is not in what the program reads.
  EXPECT_STREQ(ExpectedMessageFor(AsInquiryText(Told("", "VMware Virtual SATA Hard Drive", "1"))),
               kFound);
  EXPECT_STREQ(ExpectedMessageFor(AsInquiryText(Told("", "WDC WD10EZEX-08WN4A0 virtual", "1"))),
               kTestInVMware);
  EXPECT_EQ(AsInquiryText(Told("VMware, Inc.", "VMware Virtual S", "1.0")),
            "VMware, VMware Virtual S1.0 ");
  EXPECT_EQ(AsInquiryText(DriveIdentity{}), std::string(28, ' '));
}

TEST(KitStatuses, AreToldInHexadecimalWithTheirNames) {
  EXPECT_EQ(StatusText(0), L"0x00000000");
  EXPECT_EQ(StatusText(2147483904u), L"0x80000100");
  EXPECT_EQ(StatusText(0xC0000005), L"0xC0000005 (access violation)");
  EXPECT_EQ(StatusText(0xC0000409), L"0xC0000409 (stack buffer overrun, or a fail-fast exit)");
  EXPECT_TRUE(IsCrashStatus(0xC0000005));
  EXPECT_TRUE(IsCrashStatus(0xC0000135));
  EXPECT_FALSE(IsCrashStatus(0));
  EXPECT_FALSE(IsCrashStatus(1));
  EXPECT_FALSE(IsCrashStatus(0x80000100));
  EXPECT_EQ(StartErrorText(4242), L"error 4242");
}

// A descriptor as the storage query returns it: the header, then the strings at the offsets.
std::vector<BYTE> Descriptor(DWORD vendorAt, DWORD productAt, DWORD revisionAt,
                             const std::string& strings) {
  STORAGE_DEVICE_DESCRIPTOR header = {};
  header.Version = header.Size = static_cast<DWORD>(sizeof header + strings.size());
  header.VendorIdOffset = vendorAt;
  header.ProductIdOffset = productAt;
  header.ProductRevisionOffset = revisionAt;
  std::vector<BYTE> answer(sizeof header + strings.size());
  memcpy(answer.data(), &header, sizeof header);
  memcpy(answer.data() + sizeof header, strings.data(), strings.size());
  return answer;
}

TEST(KitDriveIdentity, TakesEachFieldFromItsOffsetWithinWhatWasReturned) {
  const DWORD at = sizeof(STORAGE_DEVICE_DESCRIPTOR);
  const std::string padded(
      "VMware  \0Virtual disk    \0"
      "1.0 \0",
      31);
  DriveIdentity identity = IdentityFromDescriptor(Descriptor(at, at + 9, at + 26, padded));
  EXPECT_TRUE(identity.answered);
  EXPECT_EQ(identity.vendor, "VMware");
  EXPECT_EQ(identity.product, "Virtual disk");
  EXPECT_EQ(identity.revision, "1.0");

  // No vendor (offset 0), a revision past the end, and a product not terminated before the end
  // of what was returned: read up to that end and no further.
  identity = IdentityFromDescriptor(Descriptor(0, at, at + 1000, " Samsung SSD"));
  EXPECT_TRUE(identity.answered);
  EXPECT_EQ(identity.vendor, "");
  EXPECT_EQ(identity.product, "Samsung SSD");
  EXPECT_EQ(identity.revision, "");

  // Fewer bytes than the header: nothing is told.
  std::vector<BYTE> cut = Descriptor(at, at, at, "VMware");
  cut.resize(at - 1);
  EXPECT_FALSE(IdentityFromDescriptor(cut).answered);
  EXPECT_FALSE(IdentityFromDescriptor({}).answered);
}

}  // namespace
