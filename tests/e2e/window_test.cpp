// The shipped program, checked from outside as a user meets it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "expected_messages.h"
#include "laid_out.h"
#include "paths.h"
#include "real_drive_answer.h"
#include "screen.h"

namespace {

TEST(Window, OpensWithItsCaptionPlaceAndSizeInAFixedDialogFrame) {
  KELVORN_SKIP_UNLESS_96_DPI();
  ExpectTheFontTheFormWasLaidOutWith();
  RunningProgram program(kProgram);
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(WindowText(main), L" Kelvorn 2010-04-01");
  const RECT frame = ScreenRect(main);
  EXPECT_EQ(frame.left, 192);
  EXPECT_EQ(frame.top, 107);
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 326);
  EXPECT_EQ(client.bottom, 109);

  const LONG style = GetWindowLongW(main, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(main, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU) << "a close box";
  EXPECT_FALSE(style & WS_THICKFRAME) << "a sizing frame";
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);

  // Asked to anyway, through the system menu's commands and the frame's edges, it stays put.
  SendMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(IsZoomed(main));
  EXPECT_FALSE(IsIconic(main));
  const RECT after = ScreenRect(main);
  EXPECT_TRUE(EqualRect(&frame, &after));
  const LRESULT edge = SendMessageW(main, WM_NCHITTEST, 0,
                                    MAKELPARAM(frame.right - 1, (frame.top + frame.bottom) / 2));
  EXPECT_FALSE(edge >= HTLEFT && edge <= HTBOTTOMRIGHT) << "the edge offers resizing: " << edge;
  SaveScreenshot(main, L"window");
}

TEST(Window, HoldsOneFocusedBoldCheckVmButton) {
  KELVORN_SKIP_UNLESS_96_DPI();
  ExpectTheFontTheFormWasLaidOutWith();
  RunningProgram program(kProgram);
  const HWND button = OnlyButtonOf(program.MainWindow());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(WindowText(button), L"Check VM");
  const RECT place = RectInParent(button);
  EXPECT_EQ(place.left, 80);
  EXPECT_EQ(place.top, 24);
  EXPECT_EQ(place.right - place.left, 153);
  EXPECT_EQ(place.bottom - place.top, 57);

  // Wine answers WM_GETFONT from another process with nothing, so the font is judged by what
  // the screen shows: the caption's ink matches the bold rendering, not the regular one.
  const int boldInk = ReferenceInk(button, L"Check VM", -16, FW_BOLD).pixels;
  const int regularInk = ReferenceInk(button, L"Check VM", -16, FW_NORMAL).pixels;
  EXPECT_GT(boldInk, regularInk) << "the reference renderings do not differ";
  int ink = 0;
  EXPECT_TRUE(WaitUntil(kPaintShownMs,
                        [&] {
                          ink = InkOf(button).pixels;
                          return std::abs(ink - boldInk) < std::abs(ink - regularInk);
                        }))
      << "ink " << ink << ", bold " << boldInk << ", regular " << regularInk;

  GUITHREADINFO thread = {};
  thread.cbSize = sizeof thread;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(button, nullptr), &thread));
  EXPECT_EQ(thread.hwndFocus, button) << "the first in tab order has the focus";
}

TEST(Window, TheProgramCarriesItsSixteenColourIcon) {
  // The icon Explorer shows for the file, and the window's own (checked in-process: Wine does
  // not hand icons to another process).
  HICON fileIcon = nullptr;
  ASSERT_EQ(ExtractIconExW(kProgram.c_str(), 0, &fileIcon, nullptr, 1), 1u);
  DestroyIcon(fileIcon);
  HMODULE image = LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  HRSRC group = FindResourceW(image, L"MAINICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_NE(group, nullptr);
  const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(image, group)));
  ASSERT_NE(directory, nullptr);
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  ASSERT_EQ(count, 1);
  const BYTE* entry = directory + 6;  // width, height, colours, reserved, planes, bits, ...
  EXPECT_EQ(entry[0], 32);
  EXPECT_EQ(entry[1], 32);
  EXPECT_EQ(entry[2], 16);
  EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 4);
  FreeLibrary(image);
}

// What a press on the real drive must show: nothing where the drive does not answer (under
// Wine, the failure path), the verdict on the drive's identity where it does (Windows run as
// administrator). The message, if any, is dismissed; the window must take input again.
void ExpectWhatTheRealDriveAnswers(RunningProgram& program, const std::wstring& message) {
  if (message.empty()) {
    EXPECT_TRUE(program.HasTakenTheInputSent(10000)) << "the window did not paint after the press";
    EXPECT_EQ(program.AnyDialog(), nullptr);
  } else {
    const HWND dialog = program.WaitForDialog(10000);
    ASSERT_NE(dialog, nullptr) << "the drive answered, but no message came";
    EXPECT_EQ(program.NotItsMessage(dialog, message), std::vector<std::wstring>{});
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil(5000, [&] { return !IsWindow(dialog); }));
  }
  EXPECT_TRUE(program.IsResponsive());
  EXPECT_TRUE(IsWindowEnabled(program.MainWindow()));
}

TEST(Window, PressesAgainstTheRealDriveShowWhatItAnswersAndLeaveItReady) {
  const std::wstring message = MessageForTheRealDrive();
  RunningProgram program(kProgram);
  const HWND button = OnlyButtonOf(program.MainWindow());
  ASSERT_NE(button, nullptr);
  ClickCentreOf(button);
  ExpectWhatTheRealDriveAnswers(program, message);

  BringToFront(program.MainWindow());
  PressKey(VK_SPACE);
  ExpectWhatTheRealDriveAnswers(program, message);
}

struct CloseCase {
  int presses;
  bool byKeyboard;
};

class WindowClose : public testing::TestWithParam<CloseCase> {};

TEST_P(WindowClose, EndsTheProgramWithExitCodeZero) {
  RunningProgram program(kProgram);
  const HWND button = OnlyButtonOf(program.MainWindow());
  ASSERT_NE(button, nullptr);
  const std::wstring message = MessageForTheRealDrive();
  for (int i = 0; i < GetParam().presses; ++i) {
    ClickCentreOf(button);
    ExpectWhatTheRealDriveAnswers(program, message);
  }
  if (GetParam().byKeyboard) {
    BringToFront(program.MainWindow());
    INPUT keys[4] = {};
    for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_MENU;
    keys[1].ki.wVk = VK_F4;
    keys[2].ki.wVk = VK_F4;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_MENU;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
  } else {
    PostMessageW(program.MainWindow(), WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterPresses, WindowClose,
                         testing::Values(CloseCase{0, false}, CloseCase{1, false},
                                         CloseCase{2, true}));

}  // namespace
