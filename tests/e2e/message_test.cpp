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
  // The system's box owned by the window, captioned "Kelvorn", the message alone, OK alone, no
  // icon, and nothing else beside the window.
  EXPECT_EQ(program.NotItsMessage(dialog, GetParam().message), std::vector<std::wstring>{});
  const std::vector<HWND> dialogButtons = ChildrenOfClass(dialog, L"Button");
  ASSERT_EQ(dialogButtons.size(), 1u);
  const RECT box = ScreenRect(dialog);
  EXPECT_NEAR((box.left + box.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  SaveScreenshot(dialog, GetParam().screenshot);

  // While the box is up the window takes no input: it is disabled, as a modal box's owner is
  // (read above). A click on it is not part of the check: what Wine does with a click on a
  // disabled owner varies from run to run.

  EXPECT_TRUE(ClickUntilDismissed(dialog, dialogButtons[0], 2000)) << "OK did not dismiss it";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(program.IsResponsive());
  EXPECT_TRUE(program.HasTakenTheInputSent(5000)) << "the window did not paint after the dismissal";
  EXPECT_EQ(program.AnyDialog(), nullptr) << "dismissing the box ran another check";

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

// The silent presses are judged once the program has taken them, not after a time of silence:
// a press that puts a box up must already have made it by then, by click or by key, whichever
// the box's answer. Ten presses in a row, so that a box made a moment late would show.
TEST(PressTaken, IsToldOnlyOnceTheBoxThePressPutUpIsMade) {
  RunningProgram program(kProbe, {std::wstring(L"KELVORN_PROBE_CYCLE=") +
                                  L"VMware  Virtual disk    1.0 |ATA     Samsung SSD 870 2B6Q"});
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  const HWND button = OnlyButtonOf(main);
  ASSERT_NE(button, nullptr);
  for (int press = 0; press < 10; ++press) {
    if (press % 2) {
      ASSERT_TRUE(BringToFront(main));
      PressKey(VK_SPACE);
    } else {
      ClickCentreOf(button);
    }
    ASSERT_TRUE(program.HasTakenTheInputSent(10000))
        << "press " << press << ": the window did not paint after it";
    const HWND made = program.AnyDialog();
    const HWND dialog = program.WaitForDialog(10000);
    ASSERT_NE(dialog, nullptr) << "press " << press << ": no box came, then or later";
    ASSERT_EQ(made, dialog) << "press " << press << " was told taken before its box was made";
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil(10000, [&] { return !IsWindow(dialog); })) << "press " << press;
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

// The keyboard reaches the button again whenever the window is active again, so that Space runs
// the next check: after a message is dismissed, and after another window had the focus.
constexpr wchar_t kTwoVerdicts[] =
    L"KELVORN_PROBE_CYCLE=VMware  Virtual disk    1.0 |ATA     Samsung SSD 870 2B6Q";

// Presses Space, as a user does on the active window, and dismisses the message that follows
// with Enter; the message's text, or nothing when none came.
std::wstring PressSpaceAndDismiss(RunningProgram& program) {
  PressKey(VK_SPACE);
  const HWND dialog = program.WaitForDialog(5000);
  if (!dialog) return L"";
  const std::wstring text = DialogText(dialog);
  // Keys that arrive while Wine still brings the box forward may go to its owner.
  WaitUntil(3000, [&] { return GetForegroundWindow() == dialog; });
  PressKey(VK_RETURN);
  if (!WaitUntil(3000, [&] { return !IsWindow(dialog); })) return L"(Enter did not dismiss it)";
  WaitUntil(3000, [&] { return GetForegroundWindow() == program.MainWindow(); });
  return text;
}

TEST(KeyboardFocus, ComesBackToTheButtonAfterEachMessage) {
  RunningProgram program(kProbe, {kTwoVerdicts});
  ASSERT_NE(program.MainWindow(), nullptr);
  BringToFront(program.MainWindow());
  EXPECT_EQ(PressSpaceAndDismiss(program), kFound) << "the first press by keyboard";
  EXPECT_EQ(PressSpaceAndDismiss(program), kTestInVMware)
      << "the second press by keyboard, after the first message was dismissed";
  PostMessageW(program.MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

// Clicks the window's background, clear of its button, as a user brings a window forward, until
// it is the active window: Wine now and then drops a click on a window of another process.
bool ActivateByClicks(HWND window) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    POINT point = {8, 8};
    ClientToScreen(window, &point);
    ClickAt(point);
    if (WaitUntil(1000, [&] { return GetForegroundWindow() == window; })) return true;
  }
  return false;
}

struct Reactivation {
  const char* how;
  bool byClicks;  // by clicks on the other window and back on this one; else as a task switch
};

class KeyboardFocusAfterAnotherWindow : public testing::TestWithParam<Reactivation> {};

TEST_P(KeyboardFocusAfterAnotherWindow, ComesBackToTheButton) {
  RunningProgram program(kProbe, {kTwoVerdicts});
  RunningProgram other(kProbe, {kTwoVerdicts});
  const HWND main = program.MainWindow();
  const HWND otherMain = other.MainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(otherMain, nullptr);
  // Both open at the same place; the other one moves down out of the way.
  SetWindowPos(otherMain, nullptr, 192, 450, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  BringToFront(main);
  EXPECT_EQ(PressSpaceAndDismiss(program), kFound) << "the press before the switch";

  // Wine's desktop has no task switcher for Alt+Tab: a switch is what the switcher would do.
  bool (*activate)(HWND) = GetParam().byClicks ? ActivateByClicks : BringToFront;
  ASSERT_TRUE(activate(otherMain)) << "the other window did not become active";
  ASSERT_TRUE(activate(main)) << "the window did not become active again";
  EXPECT_EQ(PressSpaceAndDismiss(program), kTestInVMware) << "the press " << GetParam().how;
  EXPECT_TRUE(other.HasTakenTheInputSent(5000)) << "the other window's program did not paint";
  EXPECT_EQ(other.AnyDialog(), nullptr) << "the key went to the other window";

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, KeyboardFocusAfterAnotherWindow,
    testing::Values(Reactivation{"after switching to another window and back", false},
                    Reactivation{"after clicks on another window and back on this one", true}),
    [](const testing::TestParamInfo<Reactivation>& info) {
      return info.param.byClicks ? "ByClicks" : "BySwitch";
    });

}  // namespace
