// Run in a Wine prefix set to 144 pixels per inch; skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "paths.h"
#include "screen.h"

namespace {

TEST(HighDpi, WindowAndButtonGrowInStepAndTheWindowKeepsItsPlace) {
  const char* expected = std::getenv("KELVORN_EXPECT_DPI");
  if (!expected) GTEST_SKIP() << "runs in the 144 pixels per inch prefix";
  SetProcessDPIAware();
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dpi, std::atoi(expected));

  RunningProgram program(kProgram);
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  const HWND buttonWindow = OnlyButtonOf(main);
  ASSERT_NE(buttonWindow, nullptr);

  RECT client;
  GetClientRect(main, &client);
  const RECT button = ScreenRect(buttonWindow);
  const double widthGrowth = client.right / 326.0;
  const double heightGrowth = client.bottom / 109.0;
  const double buttonWidthGrowth = (button.right - button.left) / 153.0;
  const double buttonHeightGrowth = (button.bottom - button.top) / 57.0;
  EXPECT_NEAR(widthGrowth, 1.5, 0.15);
  EXPECT_NEAR(heightGrowth, widthGrowth, 0.05);
  EXPECT_NEAR(buttonWidthGrowth, widthGrowth, 0.05);
  EXPECT_NEAR(buttonHeightGrowth, widthGrowth, 0.05);
  const RECT frame = ScreenRect(main);
  EXPECT_EQ(frame.left, 192);
  EXPECT_EQ(frame.top, 107);
  SaveScreenshot(main, L"window-144dpi");
}

}  // namespace
