// How the runner's watch tells the windows of a pressed program where its news lags behind what
// the program does, as on a busy machine: the news of a window's control that was gone before it
// came is no window of its own while the window that made it is still there, and a window gone
// with its program before its news came is still that program's.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "runner/contained.h"
#include "runner/environment_block.h"
#include "runner/window_watch.h"

namespace {

// The watched program, ended however the test ends.
struct EndedWithTheTest {
  PROCESS_INFORMATION process = {};
  ~EndedWithTheTest() {
    if (!process.hProcess) return;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
  }
};

HANDLE EventNamed(const std::wstring& name) {
  return CreateEventW(nullptr, TRUE, FALSE, name.c_str());
}

std::wstring Child() {
  wchar_t name[64] = {};
  GetEnvironmentVariableW(L"KELVORN_WATCHED_CHILD", name, 64);
  return name;
}

// The child's second thread: a hidden window of its own once it is asked for one, and then
// nothing until the child is ended.
DWORD WINAPI MakeASecondWindow(void*) {
  WaitForSingleObject(EventNamed(Child() + L"-second"), INFINITE);
  CreateWindowExW(0, L"STATIC", L"second", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                  nullptr);
  SetEvent(EventNamed(Child() + L"-second-made"));
  for (;;) Sleep(INFINITE);
}

// Started again by the test below as the watched program: a window, shown; asked for it, a
// control of that window made and destroyed at once (as a message box does with the buttons it
// does not use). It runs until it is ended.
[[maybe_unused]] const bool kWatchedChild = [] {
  if (Child().empty()) return false;
  const HANDLE controlAsked = EventNamed(Child() + L"-control");
  HWND window = CreateWindowExW(0, L"STATIC", L"watched", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                200, 100, nullptr, nullptr, nullptr, nullptr);
  CreateThread(nullptr, 0, MakeASecondWindow, nullptr, 0, nullptr);
  SetEvent(EventNamed(Child() + L"-up"));
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &controlAsked, FALSE, INFINITE, QS_ALLINPUT) ==
        WAIT_OBJECT_0) {
      ResetEvent(controlAsked);
      DestroyWindow(CreateWindowExW(0, L"BUTTON", L"unused", WS_CHILD, 0, 0, 50, 20, window,
                                    nullptr, nullptr, nullptr));
      SetEvent(EventNamed(Child() + L"-control-made"));
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}();

// Started again by the last test as a program that, asked for it, shows a window from a thread
// of its own, says so, and once told to go on, destroys the window and ends at once.
DWORD WINAPI ShowAndEnd(void*) {
  wchar_t name[64] = {};
  GetEnvironmentVariableW(L"KELVORN_ENDING_CHILD", name, 64);
  const HWND window = CreateWindowExW(0, L"STATIC", L"gone", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                      10, 200, 100, nullptr, nullptr, nullptr, nullptr);
  SetEvent(EventNamed(name + std::wstring(L"-shown")));
  WaitForSingleObject(EventNamed(name + std::wstring(L"-go-on")), INFINITE);
  DestroyWindow(window);
  ExitProcess(0);
}

[[maybe_unused]] const bool kEndingChild = [] {
  wchar_t name[64] = {};
  if (!GetEnvironmentVariableW(L"KELVORN_ENDING_CHILD", name, 64)) return false;
  WaitForSingleObject(EventNamed(name), INFINITE);
  CreateThread(nullptr, 0, ShowAndEnd, nullptr, 0, nullptr);
  for (;;) Sleep(INFINITE);
}();

}  // namespace

// The news comes in the order the program made its windows, but the watch may take the news of
// one window before the program has made the next: here the news of the second thread's window
// is taken, the control is made and destroyed while it is, and the control's news is taken in
// the same pass, after the last look at its window, which is there all along.
TEST(RunnerWatch, AControlGoneBeforeItsNewsIsNoWindowWhileItsWindowStands) {
  const std::wstring child = L"KelvornWatched-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE up = EventNamed(child + L"-up");
  const HANDLE second = EventNamed(child + L"-second");
  const HANDLE secondMade = EventNamed(child + L"-second-made");
  const HANDLE control = EventNamed(child + L"-control");
  const HANDLE controlMade = EventNamed(child + L"-control-made");

  bool armed = false;
  bool controlWasMade = false;
  EndedWithTheTest watched;
  PROCESS_INFORMATION& started = watched.process;
  {
    WindowWatch watch([&](DWORD processId) {
      if (processId != started.dwProcessId) return false;
      if (armed) {
        // Time passes since the watch last looked at the window, and then the control comes
        // and goes, all while the watch takes the news.
        armed = false;
        Sleep(50);
        SetEvent(control);
        controlWasMade = WaitForSingleObject(controlMade, 10000) == WAIT_OBJECT_0;
        Sleep(100);  // for the control's news to come behind the news being taken
      }
      return true;
    });
    // The program's windows are all made after the mark, as a press's are.
    watch.Mark();
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"KELVORN_WATCHED_CHILD", child.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    const BOOL made = CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &started);
    SetEnvironmentVariableW(L"KELVORN_WATCHED_CHILD", nullptr);
    ASSERT_TRUE(made);
    CloseHandle(started.hThread);
    ASSERT_EQ(WaitForSingleObject(up, 10000), WAIT_OBJECT_0) << "the watched program never came up";
    ASSERT_TRUE(watch.WaitUntil(10000, [&] { return !watch.Shown().empty(); }))
        << "its window was never seen";
    armed = true;
    SetEvent(second);
    ASSERT_EQ(WaitForSingleObject(secondMade, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(watch.WaitUntil(10000, [&] { return controlWasMade; }))
        << "the news of the second window never came";
    Sleep(200);
    watch.Refresh();

    ASSERT_EQ(watch.Shown().size(), 1u) << "the control was told as a window that came and went";
    EXPECT_FALSE(watch.Shown()[0].cameAndWent);
    EXPECT_EQ(WindowTextOf(watch.Shown()[0].handle), L"watched");
  }
  for (HANDLE event : {up, second, secondMade, control, controlMade}) CloseHandle(event);
}

// A window whose program ends right after it goes, both before the watch took their news: the
// thread that made it is gone with its process, and the system may know it no more, but the
// runner learnt whose it was while it ran: from its debugger's news, or where no debugger is
// attached, from a look at the program's processes while the window showed, as a press looks
// every second.
TEST(RunnerWatch, AWindowGoneWithItsProgramIsStillThePrograms) {
  for (const bool watched : {true, false}) {
    const char* how = watched ? "watched" : "as a user runs it";
    const std::wstring go =
        L"KelvornEnding-" + std::to_wstring(GetCurrentProcessId()) + (watched ? L"-w" : L"-u");
    const HANDLE goEvent = EventNamed(go);
    const HANDLE shown = EventNamed(go + L"-shown");
    const HANDLE goOn = EventNamed(go + L"-go-on");
    {
      ContainedProcess process(true, watched);
      WindowWatch watch([&](DWORD processId) { return process.Holds(processId); },
                        [&](DWORD threadId) { return process.ProcessOfThread(threadId); });
      watch.Mark();
      wchar_t self[MAX_PATH];
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      wchar_t* inherited = GetEnvironmentStringsW();
      std::vector<wchar_t> block = EnvironmentBlock(inherited, {L"KELVORN_ENDING_CHILD=" + go});
      FreeEnvironmentStringsW(inherited);
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      ASSERT_TRUE(process.Start(self, L"\"" + std::wstring(self) + L"\"", L"", block.data(),
                                startup, false))
          << how;
      SetEvent(goEvent);
      ASSERT_EQ(WaitForSingleObject(shown, 20000), WAIT_OBJECT_0) << how << ": nothing shown";
      process.LookAround();
      SetEvent(goOn);
      // No news is taken until it has ended.
      ASSERT_TRUE(process.WaitForEnd(20000)) << how << ": the program never ended";
      watch.Refresh();
      ASSERT_EQ(watch.Shown().size(), 1u) << how << ": its window was not told";
      EXPECT_TRUE(watch.Shown()[0].cameAndWent) << how;
      EXPECT_EQ(watch.Shown()[0].processId, process.Id()) << how;
    }
    for (HANDLE event : {goEvent, shown, goOn}) CloseHandle(event);
  }
}
