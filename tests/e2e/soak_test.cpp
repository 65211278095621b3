// A thousand presses in a row against the probe, alternating answers, failed requests and failed
// opens: every answered press shows its dialog, and nothing piles up.
#include <gtest/gtest.h>

#include <string>

#include "expected_messages.h"
#include "paths.h"
#include "probe_stats.h"
#include "screen.h"

namespace {

constexpr int kPresses = 1000;
const wchar_t kCycle[] =
    L"KELVORN_PROBE_CYCLE=!open|VMware  Virtual disk    1.0 |!request|ATA     Samsung SSD 870 2B6Q";

TEST(Soak, AThousandPressesShowEveryAnswerAndLeaveNothingBehind) {
  RunningProgram program(kProbe, {kCycle});
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  const HWND button = OnlyButtonOf(main);
  ASSERT_NE(button, nullptr);

  ProbeStatsView stats;
  int shown = 0;
  for (int press = 0; press < kPresses; ++press) {
    PostMessageW(button, BM_CLICK, 0, 0);
    const int step = press % 4;
    if (step == 1 || step == 3) {
      const HWND dialog = program.WaitForDialog(10000);
      ASSERT_NE(dialog, nullptr) << "press " << press << " showed nothing";
      EXPECT_EQ(program.NotItsMessage(dialog, step == 1 ? kFound : kTestInVMware),
                std::vector<std::wstring>{})
          << "press " << press;
      ++shown;
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      ASSERT_TRUE(WaitUntil(10000, [&] { return !IsWindow(dialog); })) << "press " << press;
    }
    ASSERT_TRUE(WaitUntil(5000, [&] { return stats.Open(program.Id()); }))
        << "press " << press << ": the probe published no stats";
    ASSERT_TRUE(WaitUntil(10000, [&] { return stats->presses == press + 1; }))
        << "press " << press << " sent no request";
    ASSERT_TRUE(program.IsResponsive()) << "press " << press;
    ASSERT_EQ(program.WaitForDialog(0), nullptr) << "press " << press << " showed a message";
  }

  EXPECT_EQ(stats->shows, shown);
  EXPECT_EQ(shown, kPresses / 2);
  EXPECT_EQ(stats->opens, kPresses * 3 / 4);
  EXPECT_LE(stats->maxOpen, 1) << "two drive handles were open at once";
  // Only the last press's drive handle is still open; each earlier one was closed by the next.
  EXPECT_EQ(stats->openNow, 1);
  EXPECT_EQ(stats->closes, stats->opens - 1);
  // Flat from the hundredth press to the last: the same handles, the same committed memory. The
  // working set may still take in code and font pages the system maps lazily, so it gets a
  // margin that a leak of even one page every few presses would overrun.
  static_assert(kPresses % ProbeStats::kHandlesEvery == 0 && ProbeStats::kHandlesEvery == 100,
                "the handles are counted at the hundredth press and at the last");
  EXPECT_LE(stats->handleCount[kPresses - 1], stats->handleCount[99]);
  EXPECT_GT(stats->handleCount[99], 0u) << "the handle count was not measured";
  EXPECT_GT(stats->handleCount[kPresses - 1], 0u) << "the last handle count was not measured";
  EXPECT_LE(stats->privateBytes[kPresses - 1], stats->privateBytes[99] + 16 * 1024);
  EXPECT_LE(stats->workingSet[kPresses - 1], stats->workingSet[99] + 256 * 1024);
  printf(
      "press 100 -> press %d: handles %lu -> %lu, private bytes %lu -> %lu, working set %lu -> "
      "%lu\n",
      kPresses, stats->handleCount[99], stats->handleCount[kPresses - 1],
      static_cast<unsigned long>(stats->privateBytes[99]),
      static_cast<unsigned long>(stats->privateBytes[kPresses - 1]),
      static_cast<unsigned long>(stats->workingSet[99]),
      static_cast<unsigned long>(stats->workingSet[kPresses - 1]));

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
  EXPECT_EQ(stats->openNow, 0) << "closing the window releases the drive";
}

}  // namespace
