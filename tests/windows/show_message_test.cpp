#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/disk_check.h"
#include "vcl/application.h"
#include "vcl/show_message.h"
#include "activate.h"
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

// Each capacity gets the text cut to fit, whole characters only, terminated, and nothing beyond
// the capacity is touched.
class ProgramTextCut : public testing::TestWithParam<size_t> {};

TEST_P(ProgramTextCut, GivesTheTextCutToFitAndWritesNothingPastTheCapacity) {
  const size_t capacity = GetParam();
  constexpr wchar_t kUntouched = 0xFDFD;
  std::vector<wchar_t> buffer(64, kUntouched);
  const size_t written = ProgramTextToWide(SVMwareFound, buffer.data(), capacity);

  const std::wstring whole = kFound;  // 25 units, the first three from double-byte characters
  const size_t expected = capacity == 0 ? 0 : std::min(capacity - 1, whole.size());
  EXPECT_EQ(written, expected);
  if (capacity > 0) {
    EXPECT_EQ(std::wstring(buffer.data(), written), whole.substr(0, expected));
    EXPECT_EQ(buffer[written], L'\0');
  }
  for (size_t i = capacity; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], kUntouched) << "written at " << i << " with capacity " << capacity;
  }
}

// 0 and 1 leave no room for the text; 2 to 4 end inside the double-byte characters; 25 is one
// short of the text, 26 is exactly the text with its terminator.
INSTANTIATE_TEST_SUITE_P(Capacities, ProgramTextCut,
                         testing::Values<size_t>(0, 1, 2, 3, 4, 5, 25, 26, 27, 64));

TEST(ShowMessage, PlainModalBoxCaptionedWithTheTitleAtTheScreensCentre) {
  HWND ownerWindow =
      CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(ownerWindow, nullptr);
  Activate(ownerWindow);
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

// A window of this thread that some other code activates while the box is being made.
HWND activatedFirst = nullptr;

LRESULT CALLBACK ActivateAnotherWindowAsTheBoxIsMade(int code, WPARAM wParam, LPARAM lParam) {
  wchar_t className[16] = {};
  if (code == HCBT_CREATEWND && activatedFirst &&
      GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16) &&
      lstrcmpW(className, L"#32770") == 0) {
    HWND other = activatedFirst;
    activatedFirst = nullptr;
    SetActiveWindow(other);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The box is centred once, when it comes up; another window of the thread that comes up or is
// activated first is neither moved nor keeps the box from being centred.
TEST(ShowMessage, CentresTheBoxItselfWhenAnotherWindowIsActivatedFirst) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                               200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 300,
                               200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(other, nullptr);
  Activate(owner);
  RECT otherBefore;
  GetWindowRect(other, &otherBefore);
  activatedFirst = other;
  // Installed before the box's own hook, so it runs after it for each event.
  HHOOK hook =
      SetWindowsHookExW(WH_CBT, ActivateAnotherWindowAsTheBoxIsMade, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  DialogWatch watch;
  ShowMessage(STestInVMware);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(activatedFirst, nullptr) << "the other window was never activated";

  ASSERT_TRUE(watch.Seen().found);
  const RECT& box = watch.Seen().box;
  EXPECT_NEAR((box.left + box.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  RECT otherAfter;
  GetWindowRect(other, &otherAfter);
  EXPECT_TRUE(EqualRect(&otherBefore, &otherAfter)) << "the other window was moved";
  DestroyWindow(other);
  DestroyWindow(owner);
}

// Windows hands a program a path of up to 32,767 units; the caption is still the file name's
// title. A program cannot be started from such a folder through CreateProcess (neither Windows
// without long paths nor Wine allows it), so `make test` runs a copy of this program from one
// through Wine's own loader, and elsewhere this case says it did not run.
TEST(ShowMessage, IsCaptionedWithTheTitleWhenTheProgramsPathIsLong) {
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  if (length < MAX_PATH) {
    GTEST_SKIP() << "needs this program started from a path of 260 characters or more (make test "
                    "runs a copy so, through Wine's loader); this one's has "
                 << length;
  }
  DialogWatch watch;
  ShowMessage(SVMwareFound);
  ASSERT_TRUE(watch.Seen().found);
  EXPECT_EQ(watch.Seen().caption, L"Show_message_tests") << "the default title of this copy";
  EXPECT_EQ(watch.Seen().text, kFound);
}

}  // namespace
