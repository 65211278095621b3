/*
 * Runs the whole disk check against FakeDrive, which takes the place of the drive and of the
 * message dialog. Each test sets what the fake will answer, calls RunDiskCheck once per button
 * press, and then reads the recorded opens, requests, closes and messages. DriveHandle is global
 * and outlives a press, so the tests also follow which handle it holds and when that handle is
 * closed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "check/disk_check.h"
#include "check/inquiry_block.h"
#include "fake_drive.h"

namespace {

class DiskCheck : public testing::Test {
 protected:
  void SetUp() override {
    // The release comes first, while the fake still lists a handle left by the previous test as
    // open. After a Reset the same close would count as a bad one and stay in the new test's
    // records.
    ReleaseDriveHandle();
    FakeDrive::Get().Reset();
  }
  FakeDrive& drive = FakeDrive::Get();
};

TEST_F(DiskCheck, OpensDriveZeroAndSendsOneInquiryWithTheListedArguments) {
  drive.answer = FakeDrive::InquiryData("VMware  Virtual disk    1.0 ");
  RunDiskCheck();

  ASSERT_EQ(drive.opens.size(), 1u);
  const OpenCall& open = drive.opens[0];
  EXPECT_EQ(open.path, "\\\\.\\PHYSICALDRIVE0");
  EXPECT_EQ(open.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(open.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_EQ(open.security, nullptr);
  EXPECT_EQ(open.disposition, static_cast<DWORD>(OPEN_EXISTING));
  EXPECT_EQ(open.flags, static_cast<DWORD>(FILE_FLAG_SEQUENTIAL_SCAN));
  EXPECT_EQ(open.templateFile, nullptr);
  EXPECT_EQ(DriveHandle, open.result);

  ASSERT_EQ(drive.controls.size(), 1u);
  const ControlCall& control = drive.controls[0];
  EXPECT_EQ(control.device, open.result);
  EXPECT_EQ(control.code, 0x4D014u);
  // One block serves as input and output.
  EXPECT_EQ(control.in, control.out);
  // Header, filler and sense area: 80 bytes in the 32-bit layout the program ships with.
  EXPECT_EQ(control.inSize, kInquiryRequestLength);
  EXPECT_EQ(control.outSize, kInquiryRequestLength);
  if (sizeof(void*) == 4) {
    EXPECT_EQ(control.inSize, 80u);
  }
  EXPECT_NE(control.returned, nullptr);
  EXPECT_EQ(control.overlapped, nullptr);

  // The block that arrived is the one BuildInquiryBlock makes, pointing into itself.
  TInquiryBlock expected;
  BuildInquiryBlock(expected);
  TInquiryBlock arrived;
  std::memcpy(&arrived, control.block.data(), sizeof arrived);
  EXPECT_EQ(arrived.Header.DataBuffer,
            static_cast<uint8_t*>(control.in) + offsetof(TInquiryBlock, InquiryData));
  // `arrived` is a copy that still holds an address inside the caller's block. That address was
  // checked just above; it is replaced here because two blocks in different places cannot agree on
  // it, and then all the other bytes can be compared at once.
  arrived.Header.DataBuffer = expected.Header.DataBuffer;
  EXPECT_EQ(std::memcmp(&arrived, &expected, sizeof arrived), 0);
}

struct AnswerCase {
  const char* identity;
  const char* message;
};

// WithParamInterface adds the parameter to the existing fixture, so SetUp and `drive` are shared
// with the plain tests.
class DiskCheckVerdict : public DiskCheck, public testing::WithParamInterface<AnswerCase> {};

TEST_P(DiskCheckVerdict, ShowsTheMessageForTheAnswer) {
  drive.answer = FakeDrive::InquiryData(GetParam().identity);
  RunDiskCheck();
  ASSERT_EQ(drive.shown.size(), 1u);
  EXPECT_EQ(drive.shown[0], GetParam().message) << GetParam().identity;
}

// "Virtual" alone gives the first message, while the VBOX answer contains neither word and gives
// the second. The empty identity leaves only the eight leading bytes, so the text is empty and
// counts as not found.
INSTANTIATE_TEST_SUITE_P(Answers, DiskCheckVerdict,
                         testing::Values(AnswerCase{"VMware  Virtual disk    1.0 ", SVMwareFound},
                                         AnswerCase{"NECVMWarVMware SATA CD001.00", SVMwareFound},
                                         AnswerCase{"Msft    Virtual Disk    1.0 ", SVMwareFound},
                                         AnswerCase{"ATA     VBOX HARDDISK   1.0 ", STestInVMware},
                                         AnswerCase{"ATA     Samsung SSD 870 2B6Q", STestInVMware},
                                         AnswerCase{"                            ", STestInVMware},
                                         AnswerCase{"", STestInVMware}));

TEST_F(DiskCheck, FailedOpenShowsNothingClosesNothingAndTheNextPressWorks) {
  drive.openFails = true;
  RunDiskCheck();
  EXPECT_EQ(DriveHandle, INVALID_HANDLE_VALUE);
  // The request goes out even though the open failed. The fake refuses it because
  // INVALID_HANDLE_VALUE is not among its open handles, and that refusal is what keeps the message
  // from being shown.
  ASSERT_EQ(drive.controls.size(), 1u);
  EXPECT_EQ(drive.controls[0].device, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(drive.shown.empty());

  drive.openFails = false;
  drive.answer = FakeDrive::InquiryData("VMware  Virtual disk    1.0 ");
  RunDiskCheck();
  EXPECT_EQ(drive.shown, std::vector<std::string>{SVMwareFound});
  // The second press replaces INVALID_HANDLE_VALUE, which must be dropped without a close.
  EXPECT_TRUE(drive.closes.empty()) << "an invalid handle was closed";
}

TEST_F(DiskCheck, FailedRequestShowsNothingKeepsTheHandleAndTheNextPressWorks) {
  drive.requestFails = true;
  RunDiskCheck();
  EXPECT_TRUE(drive.shown.empty());
  EXPECT_EQ(DriveHandle, drive.opens[0].result);

  drive.requestFails = false;
  drive.answer = FakeDrive::InquiryData("ATA     ST1000DM003-1CH1CC43");
  RunDiskCheck();
  // One message after two presses: the failed one added none.
  EXPECT_EQ(drive.shown, std::vector<std::string>{STestInVMware});
}

TEST_F(DiskCheck, EachPressOpensAfreshClosingTheHandleItReplaces) {
  drive.answer = FakeDrive::InquiryData("VMware  Virtual disk    1.0 ");
  RunDiskCheck();
  drive.answer = FakeDrive::InquiryData("ATA     WDC WD10EZEX-0801.0");
  RunDiskCheck();

  ASSERT_EQ(drive.opens.size(), 2u);
  ASSERT_EQ(drive.controls.size(), 2u);
  EXPECT_EQ(drive.shown, (std::vector<std::string>{SVMwareFound, STestInVMware}));
  EXPECT_EQ(DriveHandle, drive.opens[1].result);
  EXPECT_EQ(drive.controls[1].device, drive.opens[1].result);
  const std::string first = std::to_string(reinterpret_cast<uintptr_t>(drive.opens[0].result));
  const std::string second = std::to_string(reinterpret_cast<uintptr_t>(drive.opens[1].result));
  // The old handle goes before the new one is opened: never two open at once.
  EXPECT_EQ(drive.events,
            (std::vector<std::string>{"open " + first, "control", "show", "close " + first,
                                      "open " + second, "control", "show"}));
  // Two opens and one close leave just the handle that DriveHandle holds.
  EXPECT_EQ(drive.openHandles.size(), 1u);
  EXPECT_EQ(drive.badCloses, 0);
}

TEST_F(DiskCheck, ReleaseClosesOnlyARealHandleAndEmptiesIt) {
  ReleaseDriveHandle();  // nothing pressed yet: DriveHandle is 0
  EXPECT_TRUE(drive.closes.empty());

  drive.openFails = true;
  RunDiskCheck();
  ReleaseDriveHandle();
  EXPECT_TRUE(drive.closes.empty());
  // The failed open left INVALID_HANDLE_VALUE here; release turns it into null without a close.
  EXPECT_EQ(DriveHandle, nullptr);

  drive.openFails = false;
  drive.answer = FakeDrive::InquiryData("VMware  Virtual disk    1.0 ");
  RunDiskCheck();
  const HANDLE opened = DriveHandle;
  ReleaseDriveHandle();
  EXPECT_EQ(drive.closes, std::vector<HANDLE>{opened});
  EXPECT_EQ(DriveHandle, nullptr);
  // Null marks the handle as already released, so a second call must not close it again.
  ReleaseDriveHandle();
  EXPECT_EQ(drive.closes.size(), 1u);
  EXPECT_EQ(drive.badCloses, 0);
}

}  // namespace
