// The window's background is the system's button face under any colour scheme: one the program
// starts under, and one the user switches to while it is open. The schemes are set for the whole
// desktop, as the Control Panel sets them, and the colours found are put back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths.h"
#include "screen.h"

namespace {

// The colours a scheme sets around the button face.
constexpr int kSchemeElements[] = {COLOR_BTNFACE,   COLOR_BTNTEXT,      COLOR_3DHILIGHT,
                                   COLOR_3DLIGHT,   COLOR_3DSHADOW,     COLOR_3DDKSHADOW,
                                   COLOR_WINDOW,    COLOR_WINDOWTEXT,   COLOR_WINDOWFRAME,
                                   COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT};
constexpr int kElementCount = sizeof kSchemeElements / sizeof kSchemeElements[0];

struct Scheme {
  const char* name;
  COLORREF colours[kElementCount];  // in the order of kSchemeElements
};

// High contrast black, as Windows ships it, and a scheme of the user's own in which no two of
// the colours near the face agree.
constexpr Scheme kSchemes[] = {
    {"high contrast black",
     {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
      RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255), RGB(128, 0, 128),
      RGB(255, 255, 255)}},
    {"a scheme of the user's own",
     {RGB(200, 60, 30), RGB(20, 30, 120), RGB(250, 200, 180), RGB(230, 120, 90), RGB(120, 40, 20),
      RGB(60, 10, 5), RGB(240, 250, 200), RGB(10, 60, 10), RGB(90, 90, 0), RGB(0, 90, 160),
      RGB(250, 250, 100)}},
};

// Sets a scheme for the desktop and puts back the colours it found when it goes.
class SchemeOnTheDesktop {
 public:
  SchemeOnTheDesktop() {
    for (int i = 0; i < kElementCount; ++i) saved_[i] = GetSysColor(kSchemeElements[i]);
  }
  ~SchemeOnTheDesktop() { SetSysColors(kElementCount, kSchemeElements, saved_); }
  bool Set(const Scheme& scheme) {
    return SetSysColors(kElementCount, kSchemeElements, scheme.colours) != FALSE;
  }

 private:
  COLORREF saved_[kElementCount];
};

// The client area's pixels, outside the button, that are not of the colour.
int PixelsNotOf(HWND window, COLORREF colour) {
  return CountPixelsNotOf(window, colour, {OnlyButtonOf(window)});
}

// How many pixels are still not of `colour` once the screen shows them all of it, or when it
// has not after the time a paint takes to show.
int PixelsShownNotOf(HWND window, COLORREF colour, DWORD waitMs = kPaintShownMs) {
  int differing = -1;
  WaitUntil(waitMs, [&] { return (differing = PixelsNotOf(window, colour)) == 0; });
  return differing;
}

class SystemColours : public testing::TestWithParam<Scheme> {};

TEST_P(SystemColours, PaintTheBackgroundInASchemeTheProgramStartsUnder) {
  SchemeOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Set(GetParam()));
  ASSERT_EQ(GetSysColor(COLOR_BTNFACE), GetParam().colours[0]) << "the scheme did not take";
  RunningProgram program(kProgram);
  ASSERT_NE(program.MainWindow(), nullptr);
  EXPECT_EQ(PixelsShownNotOf(program.MainWindow(), GetSysColor(COLOR_BTNFACE)), 0);
  SaveScreenshot(program.MainWindow(), L"window-" + Widen(GetParam().name));
}

TEST_P(SystemColours, PaintTheBackgroundInASchemeTheUserSwitchesToWhileItIsOpen) {
  if (IsWine()) {
    GTEST_SKIP() << "Wine keeps each process's system colours from its start (GetSysColor in a "
                    "running program does not change when another sets them), so only Windows "
                    "shows a switch: the Windows test kit runs this";
  }
  SchemeOnTheDesktop desktop;
  RunningProgram program(kProgram);
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(PixelsShownNotOf(main, GetSysColor(COLOR_BTNFACE)), 0) << "before the switch";
  ASSERT_TRUE(desktop.Set(GetParam()));
  // The system tells every window and repaints what shows.
  EXPECT_EQ(PixelsShownNotOf(main, GetParam().colours[0], 3000), 0)
      << "pixels are not the new button face";
}

INSTANTIATE_TEST_SUITE_P(Schemes, SystemColours, testing::ValuesIn(kSchemes),
                         [](const testing::TestParamInfo<Scheme>& info) {
                           return info.index == 0 ? "HighContrastBlack" : "OfTheUsersOwn";
                         });

}  // namespace
