#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/disk_check.h"
#include "vcl/application.h"
#include "vcl/show_message.h"

namespace {

TEST(ProgramText, MessagesReadAsTheirChineseTextOnAnyAnsiCodePage) {
  wchar_t wide[64];
  ASSERT_EQ(ProgramTextToWide(SVMwareFound, wide, 64), 25u);
  EXPECT_EQ(std::wstring(wide), L"\u68C0\u6D4B\u5230 VMware Workstation!!!");
  ASSERT_EQ(ProgramTextToWide(STestInVMware, wide, 64), 12u);
  EXPECT_EQ(std::wstring(wide), L"\u8BF7\u5728VMware\u4E2D\u6D4B\u8BD5!");
}

TEST(ProgramText, CutsToTheBufferAndStaysTerminated) {
  wchar_t wide[8];
  const size_t written = ProgramTextToWide("0123456789", wide, 8);
  EXPECT_LE(written, 7u);
  EXPECT_EQ(wide[written], L'\0');
}

// What the dialog looked like while it was up.
struct SeenDialog {
  bool found = false;
  std::wstring caption;
  std::wstring text;
  int buttons = 0;
  int okButtons = 0;
  int icons = 0;
  RECT box = {};
  bool ownerDisabled = false;
};

SeenDialog seen;
HWND ownerWindow = nullptr;

BOOL CALLBACK InspectChild(HWND child, LPARAM) {
  wchar_t className[32];
  GetClassNameW(child, className, 32);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  if (!(style & WS_VISIBLE)) return TRUE;
  if (lstrcmpiW(className, L"Button") == 0) {
    ++seen.buttons;
    if (GetDlgCtrlID(child) == IDOK) ++seen.okButtons;
  } else if (lstrcmpiW(className, L"Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // The platform may keep an empty icon control: only a drawn icon counts.
      if (SendMessageW(child, STM_GETICON, 0, 0)) ++seen.icons;
    } else {
      wchar_t text[256];
      GetWindowTextW(child, text, 256);
      if (text[0]) seen.text = text;
    }
  }
  return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM) {
  wchar_t className[32];
  GetClassNameW(window, className, 32);
  if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  seen.found = true;
  wchar_t caption[256];
  GetWindowTextW(window, caption, 256);
  seen.caption = caption;
  GetWindowRect(window, &seen.box);
  seen.ownerDisabled = ownerWindow && !IsWindowEnabled(ownerWindow);
  EnumChildWindows(window, InspectChild, 0);
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

void CALLBACK LookForDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, 0);
  if (seen.found) KillTimer(nullptr, timer);
}

TEST(ShowMessage, PlainModalBoxCaptionedWithTheTitleAtTheScreensCentre) {
  ownerWindow = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(ownerWindow, nullptr);
  SetActiveWindow(ownerWindow);
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, LookForDialog);
  ASSERT_NE(timer, 0u);
  ShowMessage(STestInVMware);  // returns once the timer has pressed OK
  KillTimer(nullptr, timer);

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, Application.Title());
  EXPECT_EQ(seen.caption, L"show_message_tests") << "the default title of this test program";
  EXPECT_EQ(seen.text, L"\u8BF7\u5728VMware\u4E2D\u6D4B\u8BD5!");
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
