// The user's part of the "writes nothing" comparison: a few presses and a close of whichever
// program the comparison names. It runs in a prefix of its own that the comparison inspects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "screen.h"

namespace {

TEST(WritesNothing, PressesThenCloses) {
  const char* program = std::getenv("KELVORN_PROGRAM_UNDER_TEST");
  const char* windowClass = std::getenv("KELVORN_WINDOW_CLASS");
  if (!program || !windowClass) GTEST_SKIP() << "run by the writes-nothing comparison";
  RunningProgram running(Widen(program), {}, Widen(windowClass));
  ASSERT_NE(running.MainWindow(), nullptr);
  const HWND button = OnlyButtonOf(running.MainWindow());
  ASSERT_NE(button, nullptr);
  // Each press handled before the next, and all of them before the close.
  for (int press = 0; press < 3; ++press) {
    ClickCentreOf(button);
    ASSERT_TRUE(running.HasTakenTheInputSent(10000))
        << "press " << press << ": the window did not paint after it";
    ASSERT_TRUE(running.IsResponsive());
  }
  BringToFront(running.MainWindow());
  PressKey(VK_SPACE);
  ASSERT_TRUE(running.HasTakenTheInputSent(10000)) << "the window did not paint after the key";
  ASSERT_TRUE(running.IsResponsive());
  EXPECT_EQ(running.AnyDialog(), nullptr);
  PostMessageW(running.MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(running.WaitForExit(10000), 0);
}

}  // namespace
