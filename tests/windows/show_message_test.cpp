#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/disk_check.h"
#include "vcl/application.h"
#include "vcl/show_message.h"
#include "dialog_watch.h"
#include "expected_messages.h"

namespace {

TEST(ProgramText, MessagesReadAsTheirChineseTextOnAnyAnsiCodePage) {
  wchar_t wide[64];
  ASSERT_EQ(ProgramTextToWide(SVMwareFound, wide, 64), 25u);
  EXPECT_EQ(std::wstring(wide), kFound);
  ASSERT_EQ(ProgramTextToWide(STestInVMware, wide, 64), 12u);
  EXPECT_EQ(std::wstring(wide), kTestInVMware);
}

TEST(ProgramText, CutsToTheBufferAndStaysTerminated) {
  wchar_t wide[8];
  const size_t written = ProgramTextToWide("0123456789", wide, 8);
  EXPECT_LE(written, 7u);
  EXPECT_EQ(wide[written], L'\0');
}

TEST(ShowMessage, PlainModalBoxCaptionedWithTheTitleAtTheScreensCentre) {
  HWND ownerWindow =
      CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(ownerWindow, nullptr);
  SetActiveWindow(ownerWindow);
  DialogWatch watch(ownerWindow);
  ShowMessage(STestInVMware);  // returns once the watch has pressed OK
  const SeenDialog& seen = watch.Seen();

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, Application.Title());
  EXPECT_EQ(seen.caption, L"show_message_tests") << "the default title of this test program";
  EXPECT_EQ(seen.text, kTestInVMware);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.okButtons, 1);
  EXPECT_EQ(seen.icons, 0);
  EXPECT_TRUE(seen.ownerDisabled) << "the box is modal to the active window";
  const int centreX = (seen.box.left + seen.box.right) / 2;
  const int centreY = (seen.box.top + seen.box.bottom) / 2;
  EXPECT_NEAR(centreX, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR(centreY, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_TRUE(IsWindowEnabled(ownerWindow)) << "the owner takes input again afterwards";
  DestroyWindow(ownerWindow);
}

}  // namespace
