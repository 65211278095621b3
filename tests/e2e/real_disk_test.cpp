// The user's part of the real-disk runs: a program pressed on whatever disk stands behind drive
// 0 must say what that disk's identity calls for. The real-disk harness runs this driver once
// inside a virtual machine whose disks answer through real storage stacks, with a plan of one
// line per run, tab-separated:
//
//   name  program (a Windows path)  expectation (found, test-in-vmware or none)  ...
//
// (The further columns are the guest's: the disk to point drive 0 at, and the DLLs planted beside
// the program.)
//
// Before each run the driver asks the guest to point drive 0 at that run's disk: it writes the
// run's name to `want` in the switch folder and waits until `ready` names it back.
//
//   KELVORN_REAL_DISK_PLAN    the plan, as a Windows path
//   KELVORN_REAL_DISK_SWITCH  the switch folder, as a Windows path
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_messages.h"
#include "screen.h"

namespace {

// The guest emulates its processor in software: everything takes many times longer there, and
// the first program of each width also starts that width's half of Wine.
constexpr DWORD kWindowWaitMs = 120000;
constexpr DWORD kAnswerWaitMs = 30000;
// How long a press that gets no answer is given to show a message all the same.
constexpr DWORD kSilenceWaitMs = 4000;
constexpr DWORD kSwitchWaitMs = 30000;

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
  return length && length < MAX_PATH ? value : "";
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Points drive 0 at the disk of the run `name`; false if the guest did not answer in time.
bool SwitchDiskTo(const std::string& name) {
  const std::string folder = Environment("KELVORN_REAL_DISK_SWITCH");
  const std::string want = folder + "\\want";
  const std::string ready = folder + "\\ready";
  DeleteFileA(ready.c_str());
  // Written aside and renamed, so that the guest never reads half a name.
  const std::string draft = want + ".draft";
  {
    std::ofstream file(draft, std::ios::binary);
    file << name << "\n";
  }
  if (!MoveFileExA(draft.c_str(), want.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  return WaitUntil(kSwitchWaitMs, [&] { return ReadWhole(ready) == name + "\n"; });
}

// How long each step of a run took, printed at its end: the guest's time goes into these.
class Steps {
 public:
  void Took(const char* step) {
    const DWORD now = GetTickCount();
    char text[64];
    wsprintfA(text, "%s%s %lu ms", told_.empty() ? "" : ", ", step, now - last_);
    told_ += text;
    last_ = now;
  }
  const std::string& Told() const { return told_; }

 private:
  DWORD last_ = GetTickCount();
  std::string told_;
};

void DismissWithOk(HWND dialog) {
  const std::vector<HWND> buttons = ChildrenOfClass(dialog, L"Button");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(GetDlgCtrlID(buttons[0]), IDOK);
  EXPECT_TRUE(ClickUntilDismissed(dialog, buttons[0], 5000)) << "OK did not dismiss the message";
}

class RealDiskRun : public testing::Test {
 public:
  RealDiskRun(std::string name, std::string program, std::string expectation)
      : name_(std::move(name)),
        program_(std::move(program)),
        expectation_(std::move(expectation)) {}

  void TestBody() override {
    ASSERT_TRUE(expectation_ == "found" || expectation_ == "test-in-vmware" ||
                expectation_ == "none")
        << "unknown expectation " << expectation_;
    ASSERT_TRUE(SwitchDiskTo(name_)) << "the guest did not point drive 0 at the disk";

    Steps steps;
    RunningProgram running(Widen(program_), {}, L"TForm1", kWindowWaitMs);
    const HWND main = running.MainWindow();
    ASSERT_NE(main, nullptr) << "the window did not come up";
    const HWND button = OnlyButtonOf(main);
    ASSERT_NE(button, nullptr);
    steps.Took("window");

    ClickCentreOf(button);
    if (expectation_ == "none") {
      EXPECT_EQ(running.WaitForDialog(kSilenceWaitMs), nullptr) << "a disk that did not answer";
      ASSERT_TRUE(running.IsResponsive());
      EXPECT_TRUE(IsWindowEnabled(main));
      // It takes the next press, from the keyboard this time, and stays silent again.
      BringToFront(main);
      PressKey(VK_SPACE);
      EXPECT_EQ(running.WaitForDialog(kSilenceWaitMs), nullptr);
      ASSERT_TRUE(running.IsResponsive());
    } else {
      const HWND dialog = running.WaitForDialog(kAnswerWaitMs);
      ASSERT_NE(dialog, nullptr) << "no message after the press";
      steps.Took("message");
      EXPECT_EQ(running.NotItsMessage(dialog, expectation_ == "found" ? kFound : kTestInVMware),
                std::vector<std::wstring>{})
          << "the wrong message, or not it alone";
      const bool inFront = WaitUntil(5000, [&] { return GetForegroundWindow() == dialog; });
      steps.Took(inFront ? "in front" : "not in front");
      DismissWithOk(dialog);
      ASSERT_TRUE(running.IsResponsive());
      EXPECT_TRUE(IsWindowEnabled(main));
    }
    steps.Took(expectation_ == "none" ? "two silent presses" : "dismissed");

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(running.WaitForExit(20000), 0);
    steps.Took("ended");
    std::printf("%s: %s\n", name_.c_str(), steps.Told().c_str());
  }

 private:
  std::string name_;
  std::string program_;
  std::string expectation_;
};

// One test per line of the plan, registered before the tests run, in the plan's order.
const bool registered = [] {
  const std::string plan = Environment("KELVORN_REAL_DISK_PLAN");
  if (plan.empty()) return false;
  std::istringstream lines(ReadWhole(plan));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, program, expectation;
    std::getline(fields, name, '\t');
    std::getline(fields, program, '\t');
    std::getline(fields, expectation, '\t');
    testing::RegisterTest(
        "RealDisk", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
        [=]() -> testing::Test* { return new RealDiskRun(name, program, expectation); });
  }
  return true;
}();

}  // namespace
