#include <gtest/gtest.h>

#include <string>

#include "check/disk_check.h"

namespace {

struct VerdictCase {
  std::string text;
  bool vmware;
};

class DiskTextVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(DiskTextVerdict, Judges) {
  EXPECT_EQ(IsVMwareDiskText(GetParam().text), GetParam().vmware) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskTextVerdict,
    testing::Values(
        // Any letter case, anywhere in the text.
        VerdictCase{"VMware  Virtual disk    1.0 ", true}, VerdictCase{"VMWARE", true},
        VerdictCase{"vmware", true}, VerdictCase{"xxVmWaRexx", true},
        VerdictCase{"ATA     SAMSUNG SSD 860 VMware", true},
        // "virtual" alone is enough.
        VerdictCase{"ATA     Virtual HD      1.1.", true}, VerdictCase{"VIRTUAL", true},
        VerdictCase{"QEMU    QEMU HARDDISK   2.5+", false},
        // A word running across the vendor and product fields still counts.
        VerdictCase{std::string("ACME VMW") + "are Disk       0001", true},
        VerdictCase{std::string("ACMEVIRT") + "UAL DISK       0001", true},
        // Nothing to find.
        VerdictCase{"", false}, VerdictCase{"                            ", false},
        VerdictCase{"ATA     WDC WD10EZEX-08W01.0", false}, VerdictCase{"vmwar", false},
        VerdictCase{"virtua", false}, VerdictCase{"v-mware", false},
        // Only 'A' to 'Z' fold: a fold that needs a locale does not match. 0xCD is a capital
        // I with an acute accent in Latin-1, and U+0130 (a dotted capital I) in UTF-8 is C4 B0.
        VerdictCase{"V\xCDRTUAL", false}, VerdictCase{"V\xC4\xB0RTUAL", false},
        VerdictCase{"\xD6MWARE", false},
        // High bytes around a real match do not hide it.
        VerdictCase{"\xFF\x80VmWare\xC4", true}));

TEST(DiskTextMessages, AreTheirCodePage936Bytes) {
  EXPECT_EQ(
      std::string(SVMwareFound),
      "\xBC\xEC\xB2\xE2\xB5\xBD\x20\x56\x4D\x77\x61\x72\x65\x20\x57\x6F\x72\x6B\x73\x74\x61\x74"
      "\x69\x6F\x6E\x21\x21\x21");
  EXPECT_EQ(std::string(STestInVMware),
            "\xC7\xEB\xD4\xDA\x56\x4D\x77\x61\x72\x65\xD6\xD0\xB2\xE2\xCA\xD4\x21");
}

}  // namespace
