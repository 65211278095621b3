// The check against the system's real drive 0 and the real message dialog. Under Wine the drive
// opens but refuses the pass-through request, which is the failure path users without a SCSI
// pass-through capable disk meet; on Windows run as administrator the drive answers, and each
// press shows the verdict on its identity.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "check/disk_check.h"
#include "heap_count.h"
#include "real_drive_answer.h"
#include "vcl/show_message.h"

namespace {

int windowsCreated = 0;
int dialogsShown = 0;

// Counts every window this thread makes and every dialog that comes up, and closes each dialog
// at once, so that a message the test does not wait for fails it instead of hanging it.
LRESULT CALLBACK CountWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ++windowsCreated;
  if (code == HCBT_ACTIVATE) {
    ++dialogsShown;
    PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(RealDrive, EachPressShowsWhatTheDriveAnswersAndReplacesTheHandle) {
  const bool answers = !MessageForTheRealDrive().empty();
  HHOOK hook = SetWindowsHookExW(WH_CBT, CountWindows, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  dialogsShown = 0;

  RunDiskCheck();
  const HANDLE first = DriveHandle;
  EXPECT_NE(first, nullptr) << "the open's result is stored, whatever it is";
  RunDiskCheck();
  const HANDLE second = DriveHandle;
  EXPECT_NE(second, nullptr);
  if (answers) {
    EXPECT_EQ(dialogsShown, 2) << "the drive answered; each press shows its verdict";
  } else {
    EXPECT_EQ(dialogsShown, 0) << "a message was shown although the request failed";
  }

  // The system hands a freed handle value out again, so the first press's handle was closed
  // either when the second open got its very value, or when that value no longer works.
  if (first != INVALID_HANDLE_VALUE && first != second) {
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(first, &flags)) << "the first press's handle is still open";
  }
  ReleaseDriveHandle();
  EXPECT_EQ(DriveHandle, nullptr);
  if (second != INVALID_HANDLE_VALUE) {
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(second, &flags));
  }
  UnhookWindowsHookEx(hook);
}

// A press holds everything it needs on the stack: neither the check on the real drive nor either
// message dialog takes anything from the heap.
TEST(RealDrive, APressAndItsMessagesAllocateNothing) {
  StartCountingAllocations();
  std::string counted(100, 'x');
  ASSERT_GT(StopCountingAllocations(), 0) << "the counter does not see allocations";

  HHOOK hook = SetWindowsHookExW(WH_CBT, CountWindows, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  windowsCreated = 0;
  StartCountingAllocations();
  RunDiskCheck();
  RunDiskCheck();
  ShowMessage(SVMwareFound);
  ShowMessage(STestInVMware);
  const int allocations = StopCountingAllocations();
  UnhookWindowsHookEx(hook);
  ReleaseDriveHandle();
  EXPECT_EQ(allocations, 0);
  EXPECT_GE(windowsCreated, 2) << "the messages were not shown";
}

}  // namespace
