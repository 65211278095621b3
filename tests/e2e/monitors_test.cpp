// On a desktop of more than one monitor, the message comes up centred on the monitor of the
// window it belongs to, wherever that monitor lies. Runs where the desktop has two monitors or
// more; `make test` makes one, with the second monitor above and then below the first's top.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "expected_messages.h"
#include "paths.h"
#include "screen.h"

namespace {

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  reinterpret_cast<std::vector<RECT>*>(found)->push_back(info.rcMonitor);
  return TRUE;
}

std::vector<RECT> Monitors() {
  std::vector<RECT> found;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string Described(const RECT& rect) {
  return std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) +
         " at " + std::to_string(rect.left) + "," + std::to_string(rect.top);
}

TEST(Monitors, TheMessageIsCentredOnTheMonitorOfItsWindow) {
  std::vector<RECT> monitors = Monitors();
  if (const char* expected = std::getenv("KELVORN_EXPECT_MONITORS")) {
    // A desktop just laid out anew reaches the programs a moment later.
    const size_t count = static_cast<size_t>(std::atoi(expected));
    WaitUntil(5000, [&] { return (monitors = Monitors()).size() == count; });
    ASSERT_EQ(monitors.size(), count) << "the desktop was made with " << expected << " monitors";
  } else if (monitors.size() < 2) {
    GTEST_SKIP() << "needs a desktop of two monitors or more; this one has " << monitors.size();
  }
  RunningProgram program(kProbe, {L"KELVORN_PROBE_CYCLE=VMware  Virtual disk    1.0 "});
  const HWND main = program.MainWindow();
  ASSERT_NE(main, nullptr);
  for (const RECT& monitor : monitors) {
    SCOPED_TRACE("monitor " + Described(monitor));
    // The window near the monitor's top left corner, wholly on it.
    SetWindowPos(main, nullptr, monitor.left + 40, monitor.top + 40, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(BringToFront(main));
    const RECT placed = ScreenRect(main);
    ASSERT_EQ(placed.left, monitor.left + 40) << "the window did not move there";
    const HWND button = OnlyButtonOf(main);
    ASSERT_NE(button, nullptr);
    ClickCentreOf(button);
    const HWND dialog = program.WaitForDialog(5000);
    ASSERT_NE(dialog, nullptr) << "no message after the press";
    EXPECT_EQ(program.NotItsMessage(dialog, kFound), std::vector<std::wstring>{});
    // Wine places a box a moment after it shows: judge where it settles.
    Sleep(300);
    const RECT box = ScreenRect(dialog);
    EXPECT_NEAR((box.left + box.right) / 2, (monitor.left + monitor.right) / 2, 1)
        << "box " << Described(box);
    EXPECT_NEAR((box.top + box.bottom) / 2, (monitor.top + monitor.bottom) / 2, 1)
        << "box " << Described(box);
    const std::vector<HWND> buttons = ChildrenOfClass(dialog, L"Button");
    ASSERT_EQ(buttons.size(), 1u);
    ASSERT_TRUE(ClickUntilDismissed(dialog, buttons[0], 2000));
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

}  // namespace
