// The user's part of the real-disk runs: a program pressed on whatever disk stands behind drive
// 0 must say what that disk's identity calls for. The real-disk harness runs this driver once
// inside a virtual machine whose disks answer through real storage stacks, with a plan of one
// line per run, tab-separated:
//
//   name  program (a Windows path)  expectation (found, test-in-vmware or none)  ...  window
//
// (The columns between are the guest's: the disk to point drive 0 at, and the DLLs planted beside
// the program. The last names which of the program's windows presses the disk.)
//
// Before each run the driver asks the guest to point drive 0 at that run's disk: it writes the
// run's name to `want` in the switch folder and waits until `ready` names it back.
//
// Runs of one program that follow each other in the plan and name the same window press one
// window of it, each on its own disk: the program opens the drive anew at each press, and in
// the guest a program's start is most of a run's time. The last of them closes the window,
// which must end the program with exit code 0; a run that fails ends the program, and the next
// run starts it anew. The plan keeps a window to the disks of one storage stack: under Wine a
// process that has sent its request through one stack sends none to a disk of another (a
// window that had pressed a SCSI disk sent nothing to the SATA disk pressed next), which
// Windows, whose drive 0 does not change under a running program, never meets.
//
//   KELVORN_REAL_DISK_PLAN    the plan, as a Windows path
//   KELVORN_REAL_DISK_SWITCH  the switch folder, as a Windows path
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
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

// The window of the runs of one program that the plan gives one window, kept from one run to
// the next.
struct KeptWindow {
  std::string key;  // the program and its window
  std::unique_ptr<RunningProgram> running;
  HWND main = nullptr;
  HWND button = nullptr;
};
KeptWindow kept;

class RealDiskRun : public testing::Test {
 public:
  RealDiskRun(std::string name, std::string program, std::string expectation, std::string window,
              bool lastOfWindow)
      : name_(std::move(name)),
        program_(std::move(program)),
        expectation_(std::move(expectation)),
        window_(std::move(window)),
        lastOfWindow_(lastOfWindow) {}

  void TestBody() override {
    ASSERT_TRUE(expectation_ == "found" || expectation_ == "test-in-vmware" ||
                expectation_ == "none")
        << "unknown expectation " << expectation_;
    ASSERT_TRUE(SwitchDiskTo(name_)) << "the guest did not point drive 0 at the disk";

    Steps steps;
    if (kept.key != window_) {
      kept = KeptWindow{};
      kept.running = std::make_unique<RunningProgram>(Widen(program_), std::vector<std::wstring>{},
                                                      L"TForm1", kWindowWaitMs);
      kept.main = kept.running->MainWindow();
      ASSERT_NE(kept.main, nullptr) << "the window did not come up";
      kept.button = OnlyButtonOf(kept.main);
      ASSERT_NE(kept.button, nullptr);
      kept.key = window_;
      steps.Took("window");
    } else {
      // The window of the run before, which closed its message or stayed silent.
      ASSERT_TRUE(kept.running->IsResponsive());
      ASSERT_TRUE(BringToFront(kept.main)) << "the window of the run before is not in front";
      steps.Took("the window of the run before");
    }
    RunningProgram& running = *kept.running;
    const HWND main = kept.main;

    ClickCentreOf(kept.button);
    if (expectation_ == "none") {
      ASSERT_TRUE(running.HasTakenTheInputSent(kAnswerWaitMs))
          << "the window did not paint after the press";
      EXPECT_EQ(running.AnyDialog(), nullptr) << "a disk that did not answer";
      ASSERT_TRUE(running.IsResponsive());
      EXPECT_TRUE(IsWindowEnabled(main));
      // It takes the next press, from the keyboard this time, and stays silent again.
      BringToFront(main);
      PressKey(VK_SPACE);
      ASSERT_TRUE(running.HasTakenTheInputSent(kAnswerWaitMs))
          << "the window did not paint after the key";
      EXPECT_EQ(running.AnyDialog(), nullptr);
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

    if (lastOfWindow_) {
      PostMessageW(main, WM_CLOSE, 0, 0);
      EXPECT_EQ(running.WaitForExit(20000), 0);
      steps.Took("ended");
    }
    std::printf("%s: %s\n", name_.c_str(), steps.Told().c_str());
  }

  void TearDown() override {
    // A failed run's window may hold anything: the next run starts the program anew.
    if (lastOfWindow_ || HasFailure()) kept = KeptWindow{};
  }

 private:
  std::string name_;
  std::string program_;
  std::string expectation_;
  std::string window_;
  bool lastOfWindow_;
};

// One test per line of the plan, registered before the tests run, in the plan's order.
const bool registered = [] {
  const std::string plan = Environment("KELVORN_REAL_DISK_PLAN");
  if (plan.empty()) return false;
  struct Line {
    std::string name, program, expectation, window;
  };
  std::vector<Line> runs;
  std::istringstream lines(ReadWhole(plan));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Line run;
    std::getline(fields, run.name, '\t');
    std::getline(fields, run.program, '\t');
    std::getline(fields, run.expectation, '\t');
    std::string column;
    while (std::getline(fields, column, '\t')) run.window = column;
    runs.push_back(run);
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Line run = runs[i];
    const std::string window = run.program + "\t" + run.window;
    const bool last =
        i + 1 == runs.size() || runs[i + 1].program + "\t" + runs[i + 1].window != window;
    testing::RegisterTest("RealDisk", run.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [=]() -> testing::Test* {
                            return new RealDiskRun(run.name, run.program, run.expectation, window,
                                                   last);
                          });
  }
  return true;
}();

}  // namespace
