// The kit's verdict over its steps, the one setting it reads, and its check of its own files:
// what a maintainer's run must never read as more than it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "runner/checksums.h"
#include "runner/kit_verdict.h"
#include "runner/settings.h"
#include "runner/sha256.h"
#include "runner/waits.h"

namespace {

// Feeds made-up input to the kit's own rules and compares what comes back with what a maintainer
// would read. AllPassed builds a whole run with Step, a case then bends a fresh copy, and
// JudgeTheKit turns it into one line and an exit status. The settings tests call the parsers, the
// waits and the environment reader directly. KitFolder writes a small kit to disk and hands
// CheckTheKitsFiles a listing made from the same bytes, so that a later change to a file shows up
// against it.
StepResult Step(const wchar_t* name, Outcome outcome, const wchar_t* summary = L"",
                const wchar_t* sharedReason = L"") {
  return {name, outcome, summary, sharedReason};
}

// Every step of a whole run, passed: checksums, real-drive, planted-dlls and the 14 programs.
std::vector<StepResult> AllPassed() {
  // The cases below change steps by position, so this order must hold: 0 to 2 are these three, 3
  // to 9 the win32 programs and 10 to 16 the win64 ones.
  std::vector<StepResult> steps = {Step(L"checksums", Outcome::Passed),
                                   Step(L"real-drive", Outcome::Passed),
                                   Step(L"planted-dlls", Outcome::Passed)};
  for (const wchar_t* width : {L"win32", L"win64"}) {
    for (int program = 0; program < 7; ++program) {
      steps.push_back(
          Step((L"program" + std::to_wstring(program) + L"-" + width).c_str(), Outcome::Passed));
    }
  }
  return steps;
}

TEST(KitVerdict, SaysHowManyStepsRanOfAllAndWhyTheRestDidNot) {
  struct Case {
    const char* what;
    void (*change)(std::vector<StepResult>&);
    // Adds the partial-run note to the line without deciding the result: 1 of 17 steps still
    // passes with status 0.
    bool partial;
    const wchar_t* line;
    int exitStatus;
  };
  const Case cases[] = {
      {"a whole run", [](std::vector<StepResult>&) {}, false, L"KIT PASSED: 17 of 17 steps", 0},
      {"the drive does not answer",
       [](std::vector<StepResult>& s) {
         // A summary is told under the step's own name, while a shared reason is counted over the
         // steps that have it.
         s[1] = Step(L"real-drive", Outcome::NotRun,
                     L"drive 0 does not answer the direct SCSI pass-through (error 50)");
       },
       false,
       L"KIT PASSED: 16 of 17 steps; real-drive not run: drive 0 does not answer the direct SCSI "
       L"pass-through (error 50)",
       0},
      {"Windows XP",
       [](std::vector<StepResult>& s) {
         for (size_t i = 3; i < s.size(); ++i) {
           s[i].outcome = Outcome::NotRun;
           s[i].sharedReason = L"cannot run on Windows XP";
         }
       },
       false, L"KIT PASSED: 3 of 17 steps; 14 cannot run on Windows XP", 0},
      {"32-bit Windows, not as administrator",
       [](std::vector<StepResult>& s) {
         s[1] = Step(L"real-drive", Outcome::NotRun, L"needs administrator rights");
         // Positions 10 to 16 are the 7 win64 programs; with real-drive out as well, 17 - 7 - 1 =
         // 9 steps ran.
         for (size_t i = 10; i < s.size(); ++i) {
           s[i].outcome = Outcome::NotRun;
           s[i].sharedReason = L"cannot run on 32-bit Windows";
         }
       },
       false,
       L"KIT PASSED: 9 of 17 steps; 7 cannot run on 32-bit Windows; real-drive not run: needs "
       L"administrator rights",
       0},
      {"two steps failed",
       [](std::vector<StepResult>& s) {
         s[0].outcome = Outcome::Failed;
         // Position 9 is 3 + 6, the last win32 program. A failed step still counts as one that
         // ran, hence 17 of 17.
         s[9].outcome = Outcome::Failed;
       },
       false, L"KIT FAILED: checksums, program6-win32; 17 of 17 steps ran", 1},
      {"a partial run", [](std::vector<StepResult>& s) { s.resize(1); }, true,
       L"KIT PASSED: 1 of 17 steps (a partial run)", 0},
      {"a partial run with a failure",
       [](std::vector<StepResult>& s) {
         s.resize(2);
         s[1].outcome = Outcome::Failed;
       },
       true, L"KIT FAILED: real-drive; 2 of 17 steps ran (a partial run)", 1},
      {"nothing ran",
       [](std::vector<StepResult>& s) {
         // No step failed here, yet a run in which nothing ran must not read as a pass, so the
         // status is 1.
         s = {Step(L"unit_tests-win32", Outcome::NotRun, L"", L"cannot run on Windows XP")};
       },
       true,
       L"KIT FAILED: no step ran; 0 of 17 steps ran (a partial run); 1 cannot run on Windows XP",
       1},
  };
  for (const Case& c : cases) {
    std::vector<StepResult> steps = AllPassed();
    c.change(steps);
    // The total is given apart from the steps, since a partial run's list is shorter: 2 entries
    // are still told as 2 of 17.
    const KitVerdict verdict = JudgeTheKit(steps, 17, c.partial);
    EXPECT_EQ(verdict.line, c.line) << c.what;
    EXPECT_EQ(verdict.exitStatus, c.exitStatus) << c.what;
  }
}

TEST(KitSettings, TakesTheAnswerTimeAndTheWaitScaleWholeOrNotAtAll) {
  struct Case {
    bool (*parse)(const std::wstring&, DWORD&);
    const wchar_t* text;
    bool taken;
    DWORD value;
  };
  const auto answer = ParseAnswerSeconds;
  const auto scale = ParseWaitScale;
  // The rows stand on both sides of each limit: 3600 s is taken and 3601 is not, a scale of 20 is
  // taken and 21 is not, and 0 is refused by both.
  const Case cases[] = {
      {answer, L"15", true, 15},
      {answer, L"1", true, 1},
      {answer, L"3600", true, 3600},
      // Sixteen and more characters: read whole, never cut to their first ones.
      {answer, L"0000000000000000000120", true, 120},
      {answer, L"1200000000000000000000", false, 0},
      {answer, L"1234567890123456", false, 0},
      {answer, L"0", false, 0},
      {answer, L"3601", false, 0},
      {answer, L"", false, 0},
      {answer, L"12 ", false, 0},
      {answer, L"-5", false, 0},
      {answer, L"1e3", false, 0},
      {scale, L"1", true, 1},
      {scale, L"20", true, 20},
      {scale, L"0000000000000000000003", true, 3},
      {scale, L"0", false, 0},
      {scale, L"21", false, 0},
      {scale, L"2000000000000000000000", false, 0},
      {scale, L"", false, 0},
      {scale, L"2x", false, 0},
      {scale, L" 2", false, 0},
      {scale, L"1.5", false, 0},
  };
  for (const Case& c : cases) {
    DWORD value = 0;
    const std::string shown(c.text, c.text + lstrlenW(c.text));
    EXPECT_EQ(c.parse(c.text, value), c.taken) << shown;
    if (c.taken) {
      EXPECT_EQ(value, c.value) << shown;
    }
  }
}

TEST(KitSettings, ScalesEveryWaitAndNamesIt) {
  const Waits once = ScaledWaits(1, 15);
  const Waits slow = ScaledWaits(3, 40);
  const struct {
    Wait Waits::*wait;
    DWORD ms;  // at scale 1, with an answer time of 15 s
    const wchar_t* told;
  } cases[] = {
      {&Waits::window, 30000, L"30 s (the window wait)"},
      {&Waits::answer, 15000, L"15 s (the answer time)"},
      {&Waits::late, 5000, L"5 s (the late-window wait)"},
      {&Waits::reading, 2000, L"2 s (the reading time)"},
      {&Waits::dismissal, 10000, L"10 s (the dismissal wait)"},
      {&Waits::responsive, 60000, L"60 s (the answering-again wait)"},
      {&Waits::close, 15000, L"15 s (the close wait)"},
      {&Waits::testProgram, 1200000, L"20 minutes (the test program wait)"},
      {&Waits::end, 5000, L"5 s (the end wait)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((once.*c.wait).ms, c.ms) << (once.*c.wait).name;
    EXPECT_EQ(WaitText(once.*c.wait), c.told);
    const DWORD ms = c.wait == &Waits::answer ? 40000 : c.ms;
    EXPECT_EQ((slow.*c.wait).ms, ms * 3) << (slow.*c.wait).name;
  }
  EXPECT_EQ(WaitText(ScaledWaits(3, 15).reading), L"6 s (the reading time)");
  EXPECT_EQ(WaitText(Wait{L"the reading time", 1500}), L"1.5 s (the reading time)");
}

TEST(KitSettings, ReadsAValueOfAnyLengthWhole) {
  // Long enough to overrun a small fixed buffer, yet under the 32,767 characters Windows allows a
  // variable.
  const std::wstring value(20000, L'7');
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVORN_KIT_TEST_VALUE", value.c_str()));
  std::wstring read;
  EXPECT_TRUE(ReadEnvironment(L"KELVORN_KIT_TEST_VALUE", read));
  EXPECT_EQ(read, value);
  // An empty variable is set, not absent: the reader must say true and replace the 20000
  // characters still in read.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVORN_KIT_TEST_VALUE", L""));
  EXPECT_TRUE(ReadEnvironment(L"KELVORN_KIT_TEST_VALUE", read));
  EXPECT_EQ(read, L"");
  // A null value removes the variable, which gives the absent case and leaves nothing behind for
  // later tests.
  SetEnvironmentVariableW(L"KELVORN_KIT_TEST_VALUE", nullptr);
  EXPECT_FALSE(ReadEnvironment(L"KELVORN_KIT_TEST_VALUE", read));
  const std::wstring temp = TemporaryFolder();
  ASSERT_FALSE(temp.empty());
  // KitFolder joins its folder name straight onto this path and relies on the closing backslash.
  EXPECT_EQ(temp.back(), L'\\');
}

// A kit folder of its own in %TEMP%, removed afterwards.
class KitFolder : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        TemporaryFolder() + L"kelvorn-checksums-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // Parents come first because CreateDirectoryW makes only the last folder of a path.
    Make(L"");
    Make(L"kit\\");
    Make(L"kit\\win32\\");
  }
  // RemoveDirectoryW takes only an empty folder, so the files go first and then each folder before
  // its parent. Folders a test did not make simply fail to be removed. A test that makes a new
  // folder must add it to this list, or root_ stays behind.
  void TearDown() override {
    for (const std::wstring& file : FilesUnder(root_)) DeleteFileW((root_ + file).c_str());
    for (const wchar_t* folder :
         {L"kit\\win32\\", L"kit\\", L"kit-planted\\win32\\", L"kit-planted\\", L""}) {
      RemoveDirectoryW((root_ + folder).c_str());
    }
  }
  void Make(const wchar_t* folder) { CreateDirectoryW((root_ + folder).c_str(), nullptr); }
  // CREATE_ALWAYS replaces a file already there, which is how a test alters one. The ASSERT leaves
  // only this method, not the test that called it.
  void Write(const std::wstring& name, const std::string& bytes) {
    HANDLE file = CreateFileW((root_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  // Gives one listing line: the digest in hexadecimal, two spaces, and the name, which WholeKit
  // writes with forward slashes.
  static std::string SumLine(const std::string& bytes, const std::string& name) {
    Sha256 digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Hex() + "  " + name + "\n";
  }
  // A kit of two files, both listed as they are.
  std::string WholeKit() {
    Write(L"Kelvorn.exe", "the program");
    Write(L"kit\\win32\\e2e_tests.exe", "a test program");
    return SumLine("the program", "Kelvorn.exe") +
           SumLine("a test program", "kit/win32/e2e_tests.exe");
  }

  std::wstring root_;
};

TEST_F(KitFolder, HoldsEveryFileAsListedAndNoOther) {
  const std::string sums = WholeKit();
  // What the kit writes as it runs is not the kit's own.
  Write(L"kit-results.txt", "results");
  Make(L"kit-planted\\");
  Make(L"kit-planted\\win32\\");
  Write(L"kit-planted\\win32\\uxtheme.dll", "planted on purpose");
  // Four files are on disk. Two are listed, and the other two are the kit's own output, so they
  // are not reported as unlisted.
  ChecksumFindings found = CheckTheKitsFiles(root_, sums);
  EXPECT_EQ(found.listed, 2u);
  EXPECT_TRUE(found.differing.empty());
  EXPECT_TRUE(found.missing.empty());
  EXPECT_TRUE(found.unlisted.empty());

  // A DLL dropped beside a test program would run inside it: named.
  Write(L"kit\\win32\\VERSION.dll", "dropped");
  // One byte of the program altered, and the test program gone.
  Write(L"Kelvorn.exe", "the programme");
  DeleteFileW((root_ + L"kit\\win32\\e2e_tests.exe").c_str());
  // The listing is the one made before the changes, so each change lands in a list of its own.
  // Names come back with backslashes, though the listing has forward slashes.
  found = CheckTheKitsFiles(root_, sums);
  EXPECT_EQ(found.unlisted, std::vector<std::wstring>{L"kit\\win32\\VERSION.dll"});
  EXPECT_EQ(found.differing, std::vector<std::wstring>{L"Kelvorn.exe"});
  EXPECT_EQ(found.missing, std::vector<std::wstring>{L"kit\\win32\\e2e_tests.exe"});
}

TEST(KitOwnFiles, AreOnlyWhatTheRunnerWrites) {
  EXPECT_TRUE(IsWrittenByTheKit(L"kit-results.txt"));
  EXPECT_TRUE(IsWrittenByTheKit(L"KIT-RESULTS-PARTIAL.TXT"));
  EXPECT_TRUE(IsWrittenByTheKit(L"kit-screenshots\\win32\\window.png"));
  EXPECT_TRUE(IsWrittenByTheKit(L"kit-planted\\win64\\dwmapi.dll"));
  // The folder's name alone does not count, nor does a matching name deeper in the kit, nor a
  // longer name that merely begins with one.
  EXPECT_FALSE(IsWrittenByTheKit(L"kit-planted"));
  EXPECT_FALSE(IsWrittenByTheKit(L"kit\\kit-results.txt"));
  EXPECT_FALSE(IsWrittenByTheKit(L"kit\\win32\\version.dll"));
  EXPECT_FALSE(IsWrittenByTheKit(L"kit-results.txt.dll"));
}

}  // namespace
