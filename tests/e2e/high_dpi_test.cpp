// Run in Wine prefixes set to more pixels per inch than the form was laid out at (96, with a
// text height of 13); skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "paths.h"
#include "probe_stats.h"
#include "screen.h"

namespace {

// What the scaling rule gives, worked out by hand. Fonts follow the resolution: their heights
// times dpi / 96. The layout follows the form font's measured text height against the 13 it was
// laid out with, each size and place times measured / 13, rounded as Windows' MulDiv rounds, not
// truncated. At both resolutions some of the results differ between the two.
struct HighDpiCase {
  int dpi;
  int measuredTextHeight;  // of the form's font, "MS Sans Serif" at -11 * dpi / 96
  SIZE client;             // 326 x 109
  RECT button;             // 80, 24, 153 x 57; in the client area
  int buttonFontHeight;    // -16 * dpi / 96
};

constexpr HighDpiCase kCases[] = {
    // -14 measures 16: 326 * 16 / 13 = 401.2, 109 -> 134.2; 80 -> 98.46, 24 -> 29.54 (30,
    // where truncation gives 29), 153 -> 188.3, 57 -> 70.2.
    {120, 16, {401, 134}, {98, 30, 98 + 188, 30 + 70}, -20},
    // -17 measures 20: 326 -> 501.5 (502, truncated 501), 109 -> 167.7 (168, not 167); 80 ->
    // 123.1, 24 -> 36.9 (37, not 36), 153 -> 235.4, 57 -> 87.7 (88, not 87).
    {144, 20, {502, 168}, {123, 37, 123 + 235, 37 + 88}, -24},
};

const HighDpiCase* ThisScreensCase() {
  const char* expected = std::getenv("KELVORN_EXPECT_DPI");
  if (!expected) return nullptr;
  for (const HighDpiCase& entry : kCases) {
    if (entry.dpi == std::atoi(expected)) return &entry;
  }
  return nullptr;
}

class HighDpi : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("KELVORN_EXPECT_DPI")) GTEST_SKIP() << "runs in the high-resolution prefixes";
    layout_ = ThisScreensCase();
    ASSERT_NE(layout_, nullptr) << "no layout worked out for this resolution";
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, layout_->dpi);
  }

  const HighDpiCase* layout_ = nullptr;
};

TEST_F(HighDpi, WindowAndButtonTakeTheScaledSizesAndTheWindowKeepsItsPlace) {
  // The sizes were worked out from this measure; with other fonts they would be others.
  const ScreenFont font = MeasuredFormFont(MulDiv(-11, layout_->dpi, 96));
  ASSERT_STREQ(font.face, L"MS Sans Serif") << "another face stands in for the form's font";
  ASSERT_EQ(font.height, layout_->measuredTextHeight);
  RunningProgram program(kProgram);
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  const HWND button = OnlyButtonOf(main);
  ASSERT_NE(button, nullptr);

  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, layout_->client.cx);
  EXPECT_EQ(client.bottom, layout_->client.cy);
  const RECT place = RectInParent(button);
  EXPECT_EQ(place.left, layout_->button.left);
  EXPECT_EQ(place.top, layout_->button.top);
  EXPECT_EQ(place.right - place.left, layout_->button.right - layout_->button.left);
  EXPECT_EQ(place.bottom - place.top, layout_->button.bottom - layout_->button.top);
  const RECT frame = ScreenRect(main);
  EXPECT_EQ(frame.left, 192);
  EXPECT_EQ(frame.top, 107);
  SaveScreenshot(main, L"window-" + std::to_wstring(layout_->dpi) + L"dpi");
}

TEST_F(HighDpi, TheButtonAsksForItsOwnFontScaled) {
  // Read inside the probe (the same window over a stand-in drive) at a press, since Wine answers
  // WM_GETFONT from another process with nothing. The lettering alone cannot tell every height
  // apart: a bitmap font such as MS Sans Serif draws neighbouring heights alike.
  RunningProgram probe(kProbe, {L"KELVORN_PROBE_CYCLE=!open"});
  const HWND button = OnlyButtonOf(probe.MainWindow());
  ASSERT_NE(button, nullptr);
  PostMessageW(button, BM_CLICK, 0, 0);
  ProbeStatsView stats;
  ASSERT_TRUE(WaitUntil(10000, [&] { return stats.Open(probe.Id()) && stats->presses == 1; }))
      << "the press reached no drive";
  EXPECT_EQ(stats->buttonFont.lfHeight, layout_->buttonFontHeight);
  EXPECT_EQ(stats->buttonFont.lfWeight, FW_BOLD);
  EXPECT_STREQ(stats->buttonFont.lfFaceName, L"MS Sans Serif");
}

TEST_F(HighDpi, TheButtonDrawsItsCaptionInItsOwnFontScaled) {
  RunningProgram program(kProgram);
  const HWND button = OnlyButtonOf(program.MainWindow());
  ASSERT_NE(button, nullptr);

  // The lettering on the screen against renderings of the caption: it must match the button's
  // own font scaled (its height, bold, its face) and not the near misses that the screen draws
  // otherwise. One that it draws alike (Wine's MS Sans Serif has no size between 20 and its
  // doubling, so -16, -20 and -24 bold all come out 20 high) cannot be seen by anyone; the font
  // the button asks for is then held by the check above.
  const int height = layout_->buttonFontHeight;
  const Ink expected = ReferenceInk(button, L"Check VM", height, FW_BOLD);
  Ink shown = {};
  WaitUntil(kPaintShownMs, [&] {
    shown = InkOf(button);
    return shown.extent.cx == expected.extent.cx && shown.extent.cy == expected.extent.cy;
  });
  EXPECT_EQ(shown.extent.cx, expected.extent.cx);
  EXPECT_EQ(shown.extent.cy, expected.extent.cy);
  EXPECT_NEAR(shown.pixels, expected.pixels, expected.pixels / 20);
  struct NearMiss {
    const char* what;
    Ink ink;
  };
  const NearMiss misses[] = {
      {"unscaled", ReferenceInk(button, L"Check VM", -16, FW_BOLD)},
      {"regular", ReferenceInk(button, L"Check VM", height, FW_NORMAL)},
      {"the form's font",
       ReferenceInk(button, L"Check VM", MulDiv(-11, layout_->dpi, 96), FW_NORMAL)},
      {"another face", ReferenceInk(button, L"Check VM", height, FW_BOLD, L"Courier New")},
  };
  for (const NearMiss& miss : misses) {
    if (miss.ink.extent.cx == expected.extent.cx && miss.ink.extent.cy == expected.extent.cy &&
        miss.ink.pixels == expected.pixels) {
      printf("the screen draws the caption %s as it draws it scaled: %ld x %ld\n", miss.what,
             miss.ink.extent.cx, miss.ink.extent.cy);
      continue;
    }
    EXPECT_TRUE(miss.ink.extent.cx != shown.extent.cx || miss.ink.extent.cy != shown.extent.cy)
        << "the caption looks " << miss.what << " as well: " << miss.ink.extent.cx << " x "
        << miss.ink.extent.cy;
  }
}

}  // namespace
