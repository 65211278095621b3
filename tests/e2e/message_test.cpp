// The message path, through a build of the window whose drive stand-in answers as told.
#include <gtest/gtest.h>

#include "expected_messages.h"
#include "paths.h"
#include "screen.h"

namespace {

struct VerdictCase {
  const wchar_t* identity;
  const wchar_t* message;
  WORD pressKey;  // 0: a click with the mouse; otherwise this key on the focused button
  const wchar_t* screenshot;
};

class MessagePath : public testing::TestWithParam<VerdictCase> {};

TEST_P(MessagePath, ShowsTheVerdictInAPlainModalBoxAtTheScreensCentre) {
  RunningProgram program(kProbe, {std::wstring(L"KELVORN_PROBE_CYCLE=") + GetParam().identity});
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  const HWND button = OnlyButtonOf(main);
  ASSERT_NE(button, nullptr);
  if (GetParam().pressKey) {
    BringToFront(main);
    PressKey(GetParam().pressKey);
  } else {
    ClickCentreOf(button);
  }

  const HWND dialog = program.WaitForDialog(5000);
  ASSERT_NE(dialog, nullptr) << "no message after the press";
  EXPECT_EQ(WindowText(dialog), L"Kelvorn");
  EXPECT_EQ(DialogText(dialog), GetParam().message);
  const std::vector<HWND> dialogButtons = ChildrenOfClass(dialog, L"Button");
  ASSERT_EQ(dialogButtons.size(), 1u);
  EXPECT_EQ(GetDlgCtrlID(dialogButtons[0]), IDOK);
  EXPECT_EQ(DrawnIcons(dialog), 0);
  const RECT box = ScreenRect(dialog);
  EXPECT_NEAR((box.left + box.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  SaveScreenshot(dialog, GetParam().screenshot);

  // While the box is up the window takes no input: it is disabled, as a modal box's owner is.
  // (A click on it is not part of the check: what Wine does with a click on a disabled owner
  // varies from run to run.)
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);

  EXPECT_TRUE(ClickUntilDismissed(dialog, dialogButtons[0], 2000)) << "OK did not dismiss it";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(program.IsResponsive());
  EXPECT_EQ(program.WaitForDialog(700), nullptr) << "dismissing the box ran another check";

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, MessagePath,
                         testing::Values(VerdictCase{L"VMware  Virtual disk    1.0 ", kFound, 0,
                                                     L"dialog-vmware"},
                                         VerdictCase{L"ATA     Samsung SSD 870 2B6Q", kTestInVMware,
                                                     VK_SPACE, L"dialog-not-vmware"},
                                         VerdictCase{L"Msft    Virtual Disk    1.0 ", kFound,
                                                     VK_RETURN, L"dialog-virtual"}));

}  // namespace
