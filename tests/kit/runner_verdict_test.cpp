// The rules the kit judges a press by, and the drive identity it reads from Windows' storage
// query: under Wine the query is not answered and a press shows no message, so only these cases
// show a contradiction, a crash or an odd descriptor being judged as the kit says.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/drive_identity.h"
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

TEST(KitPress, FailsEachWayAProgramCanGoWrong) {
  struct Case {
    const char* what;
    void (*spoil)(PressOutcome&);
    std::wstring told;
  };
  const Case cases[] = {
      {"did not start",
       [](PressOutcome& p) {
         p.started = false;
         p.startError = ERROR_FILE_NOT_FOUND;
       },
       L"could not start it (error 2)"},
      {"no window", [](PressOutcome& p) { p.windowFound = false; },
       L"its window with the button did not come up"},
      {"hung", [](PressOutcome& p) { p.hung = true; }, L"it stopped answering after the press"},
      {"stayed after the close", [](PressOutcome& p) { p.ended = false; },
       L"it did not end when its window was closed"},
      {"crashed", [](PressOutcome& p) { p.exitCode = EXCEPTION_ACCESS_VIOLATION; },
       L"it ended with exit status 0xC0000005"},
      {"failed", [](PressOutcome& p) { p.exitCode = 1; }, L"it ended with exit status 1"},
      {"a message not its own", [](PressOutcome& p) { p.text = L"Error"; },
       L"it showed a message of neither kind: \"Error\""},
  };
  for (const Case& c : cases) {
    PressOutcome press = ShownMessage(kFound);
    c.spoil(press);
    const PressVerdict verdict = JudgePress(press);
    EXPECT_FALSE(verdict.fine) << c.what;
    EXPECT_EQ(verdict.told, c.told) << c.what;
    // A fault in the press is a fault whatever the drive is.
    EXPECT_FALSE(JudgeRealDrivePress(press, Told("VMware", "Virtual disk", "1.0")).fine) << c.what;
    EXPECT_FALSE(JudgeRealDrivePress(press, DriveIdentity{}).fine) << c.what;
  }
}

TEST(KitPress, PassesEitherMessageOrNoneWhenNothingElseIsKnown) {
  const PressVerdict found = JudgePress(ShownMessage(kFound));
  EXPECT_TRUE(found.fine);
  EXPECT_EQ(found.told, std::wstring(L"showed \"") + kFound + L"\" captioned \"Kelvorn\"");
  EXPECT_TRUE(JudgePress(ShownMessage(kTestInVMware)).fine);
  const PressVerdict none = JudgePress(ShownMessage(nullptr));
  EXPECT_TRUE(none.fine);
  EXPECT_EQ(none.told, L"showed no message");
}

TEST(KitRealDrive, HoldsTheMessageToTheIdentityWindowsTells) {
  struct Case {
    const char* what;
    DriveIdentity identity;
    const wchar_t* shown;  // nullptr: no message came up
    bool fine;
  };
  const DriveIdentity vmware = Told("VMware", "Virtual disk", "1.0");
  const DriveIdentity samsung = Told("", "Samsung SSD 870 EVO 1TB", "SVT0");
  const Case cases[] = {
      {"VMware's disk, the VMware message", vmware, kFound, true},
      {"VMware's disk, the other message", vmware, kTestInVMware, false},
      {"another disk, the other message", samsung, kTestInVMware, true},
      {"another disk, the VMware message", samsung, kFound, false},
      {"no identity told, either message", DriveIdentity{}, kFound, true},
      {"no identity told, the other message", DriveIdentity{}, kTestInVMware, true},
      // The drive did not answer the pass-through: recorded, not a fault.
      {"VMware's disk, no message", vmware, nullptr, true},
      {"no identity told, no message", DriveIdentity{}, nullptr, true},
  };
  for (const Case& c : cases) {
    const PressVerdict verdict = JudgeRealDrivePress(ShownMessage(c.shown), c.identity);
    EXPECT_EQ(verdict.fine, c.fine) << c.what;
    if (!c.fine) {
      EXPECT_NE(verdict.told.find(L"contradicts the text rule for the identity Windows reports"),
                std::wstring::npos)
          << c.what;
    }
    if (!c.shown) {
      EXPECT_NE(verdict.told.find(L"did not answer the pass-through"), std::wstring::npos)
          << c.what;
    }
  }
}

TEST(KitRealDrive, ReadsTheIdentityAsTheInquiryLaysItOut) {
  // An ATA disk: no vendor, and the model beyond 16 characters is not in what the program reads.
  EXPECT_STREQ(ExpectedMessageFor(Told("", "VMware Virtual SATA Hard Drive", "00000001")), kFound);
  EXPECT_STREQ(ExpectedMessageFor(Told("", "WDC WD10EZEX-08WN4A0 virtual", "01.01A01")),
               kTestInVMware);
  EXPECT_EQ(AsInquiryText(Told("VMware, Inc.", "VMware Virtual S", "1.0")),
            "VMware, VMware Virtual S1.0 ");
  EXPECT_EQ(AsInquiryText(DriveIdentity{}), std::string(28, ' '));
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
