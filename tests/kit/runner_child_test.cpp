// How the runner starts a test program and ends its run: the environment it hands over, the
// end of a program that never ends even where Windows gives it no job, and whether the runner
// waits for a key before its window closes. Paths that Wine's own runs of the kit never take.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "runner/child.h"
#include "runner/contained.h"
#include "runner/environment_block.h"
#include "runner/output_keeper.h"
#include "runner/pause_rule.h"
#include "tests/desktop.h"

namespace {

// Started again by the test below as a child that never ends: it says so with its process id,
// holds a named mutex (by which the test sees whether it still runs) and sleeps.
[[maybe_unused]] const bool kNeverEndingChild = [] {
  wchar_t name[64];
  if (GetEnvironmentVariableW(L"KELVORN_NEVER_ENDING_CHILD", name, 64) == 0) return false;
  CreateMutexW(nullptr, TRUE, name);
  const std::string up = "never-ending child up: " + std::to_string(GetCurrentProcessId()) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), up.data(), static_cast<DWORD>(up.size()), &written,
            nullptr);
  for (;;) Sleep(INFINITE);
}();

// Started again by the test below as a child that ends at once with the status it is given.
[[maybe_unused]] const bool kExitingChild = [] {
  wchar_t status[16];
  if (GetEnvironmentVariableW(L"KELVORN_EXIT_WITH", status, 16) == 0) return false;
  ExitProcess(static_cast<UINT>(_wtoi(status)));
}();

// Started again by the test below as a child that starts a never-ending child of its own (with
// the mutex it is given; away from its job where KELVORN_GRANDCHILD_AWAY is set) and waits for
// ever itself; or, where KELVORN_GRANDCHILD_BRIEF is set, one that ends at once, and then makes
// the mutex itself.
[[maybe_unused]] const bool kGrandparentChild = [] {
  wchar_t mutex[64];
  if (GetEnvironmentVariableW(L"KELVORN_START_GRANDCHILD", mutex, 64) == 0) return false;
  SetEnvironmentVariableW(L"KELVORN_START_GRANDCHILD", nullptr);
  SetEnvironmentVariableW(L"KELVORN_NEVER_ENDING_CHILD", mutex);
  const DWORD away = GetEnvironmentVariableW(L"KELVORN_GRANDCHILD_AWAY", nullptr, 0)
                         ? CREATE_BREAKAWAY_FROM_JOB
                         : 0;
  // Brief: the grandchild ends at once, and the child says so by the mutex instead.
  const bool brief = GetEnvironmentVariableW(L"KELVORN_GRANDCHILD_BRIEF", nullptr, 0) != 0;
  if (brief) {
    SetEnvironmentVariableW(L"KELVORN_NEVER_ENDING_CHILD", nullptr);
    SetEnvironmentVariableW(L"KELVORN_EXIT_WITH", L"0");
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, away, nullptr, nullptr, &startup,
                      &started)) {
    ExitProcess(GetLastError());
  }
  if (brief) {
    WaitForSingleObject(started.hProcess, INFINITE);
    CreateMutexW(nullptr, FALSE, mutex);
  }
  for (;;) Sleep(INFINITE);
}();

// A child the run left running is ended here, so that the fault fails the test rather than
// holding it (and whatever waits for the child's output) for ever.
void EndWhatWasLeft(const std::string& output) {
  const size_t at = output.find("never-ending child up: ");
  if (at == std::string::npos) return;
  const DWORD id = std::stoul(output.substr(at + 23));
  if (HANDLE left = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
    TerminateProcess(left, 1);
    CloseHandle(left);
  }
}

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Every way Windows lets the runner start a program: in a job of its own and watched as its
// debugger, as it starts every test program; with no job, as where a job of the runner's own
// lets nothing break away; refused by its job, as every job refuses before Windows 8 inside
// another; with neither a job nor a debugger. Past its time, the program ends all the same,
// and the runner holds no handle of it after.
TEST(RunnerChild, AProgramPastItsTimeIsEndedHoweverItWasStarted) {
  struct Case {
    const char* how;
    bool ownJob;
    bool watch;
    Refusals refusals;
    bool contained;
  };
  const Case cases[] = {
      {"in a job of its own, watched", true, true, {}, true},
      {"without a job, watched", false, true, {}, false},
      {"refused by its job, watched", true, true, {false, true}, false},
      {"in a job of its own, unwatched", true, false, {}, true},
      {"with neither a job nor a debugger", false, false, {}, false},
  };
  for (const Case& c : cases) {
    const std::wstring mutex = L"Local\\KelvornNeverEnding-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(&c - cases);
    DWORD handlesBefore = 0, handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    const ChildRun run = RunCapturing(ThisProgram(), L"", {L"KELVORN_NEVER_ENDING_CHILD=" + mutex},
                                      2000, L"", L"", c.ownJob, c.watch, c.refusals);
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    ASSERT_TRUE(run.started) << c.how << ": error " << run.startError;
    ASSERT_FALSE(run.tail.empty()) << c.how << ": the child wrote nothing";
    ASSERT_EQ(run.tail.front().rfind("never-ending child up: ", 0), 0u)
        << c.how << ": the child never came up: " << run.tail.front();
    EXPECT_FALSE(run.finished) << c.how;
    EXPECT_EQ(run.contained, c.ownJob && c.contained) << c.how;
    EXPECT_EQ(run.watched, c.watch) << c.how;
    EXPECT_EQ(handlesAfter, handlesBefore) << c.how << ": handles left open";
    HANDLE stillHeld = OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str());
    EXPECT_EQ(stillHeld, nullptr) << c.how << ": the program still runs after its run ended";
    if (stillHeld) {
      CloseHandle(stillHeld);
      EndWhatWasLeft(run.tail.front());
    }
  }
}

// Where the thread that would start and watch the program cannot start, or Windows refuses the
// start under the runner's debugger, nothing starts, not even unwatched in its place (its run
// would be judged as a watched one), the error is Windows' own, and nothing is left open.
TEST(RunnerChild, AWatcherRefusedStartsNothingAndSaysWhy) {
  struct Case {
    const char* refused;
    Refusals refusals;
    DWORD error;
  };
  Refusals noThread, noDebugging;
  noThread.debuggerThread = true;
  noDebugging.debugging = ERROR_ACCESS_DENIED;
  const Case cases[] = {
      {"the watching thread", noThread, ERROR_NOT_ENOUGH_MEMORY},
      {"the start under the debugger", noDebugging, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    const std::wstring mutex = L"Local\\KelvornNeverEnding-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-refused-" +
                               std::to_wstring(&c - cases);
    DWORD handlesBefore = 0, handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    const ChildRun run = RunCapturing(ThisProgram(), L"", {L"KELVORN_NEVER_ENDING_CHILD=" + mutex},
                                      2000, L"", L"", true, true, c.refusals);
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    EXPECT_FALSE(run.started) << c.refused;
    EXPECT_EQ(run.startError, c.error) << c.refused;
    EXPECT_EQ(handlesAfter, handlesBefore) << c.refused << ": handles left open";
    HANDLE started = OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str());
    EXPECT_EQ(started, nullptr) << c.refused << ": the program started all the same";
    if (started) {
      CloseHandle(started);
      EndWhatWasLeft(run.tail.empty() ? std::string() : run.tail.front());
    }
  }
}

// Whatever a program starts is one of its processes, named, and ends with it: told by the job
// as each comes; where the job tells nothing, read off its list, however long; where it broke
// away from the job, as a double-clicked program's may, or where the program has no job, found
// as its child; and where the debugger watches what it starts, told by the debugger, even one
// away from the job and gone at once, which no look at the processes could meet.
TEST(RunnerChild, KnowsEveryProcessAProgramStartsAndEndsThemWithIt) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring ownName =
      std::wstring(self).substr(std::wstring(self).find_last_of(L'\\') + 1);
  struct Way {
    const char* how;
    bool news, away, ownJob, watchStarted, brief;
  };
  const Way ways[] = {
      {"told by the job", true, false, true, false, false},
      {"read off its list", false, false, true, false, false},
      {"started away from the job", true, true, true, false, false},
      {"with no job", true, false, false, false, false},
      {"started away and gone at once, told by the debugger", true, true, true, true, true}};
  for (const Way& way : ways) {
    const char* how = way.how;
    const std::wstring mutex = L"Local\\KelvornGrandchild-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(&way - ways);
    std::vector<std::wstring> additions = {L"KELVORN_START_GRANDCHILD=" + mutex};
    if (way.away) additions.push_back(L"KELVORN_GRANDCHILD_AWAY=1");
    if (way.brief) additions.push_back(L"KELVORN_GRANDCHILD_BRIEF=1");
    wchar_t* inherited = GetEnvironmentStringsW();
    std::vector<wchar_t> block = EnvironmentBlock(inherited, additions);
    FreeEnvironmentStringsW(inherited);
    Refusals refusals;
    refusals.jobNews = !way.news;
    std::vector<JobProcess> others;
    {
      ContainedProcess process(way.ownJob, way.watchStarted, refusals);
      if (way.watchStarted) process.AlsoWatchWhatItStarts();
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      ASSERT_TRUE(process.Start(self, L"\"" + std::wstring(self) + L"\"", L"", block.data(),
                                startup, false))
          << how;
      bool up = false;
      ASSERT_TRUE(WaitUntil(20000,
                            [&] {
                              HANDLE mutexUp = OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str());
                              if (mutexUp) CloseHandle(mutexUp);
                              up = mutexUp != nullptr;
                              return up || process.Ended();
                            }))
          << how << ": the grandchild never came up";
      ASSERT_TRUE(up) << how << ": the child could not start it (error " << process.ExitStatus()
                      << ")";
      others = process.OthersOfItsJob();
      ASSERT_EQ(others.size(), 1u) << how;
      EXPECT_EQ(others[0].name, ownName) << how;
      EXPECT_EQ(others[0].running, !way.brief) << how;
      EXPECT_EQ(others[0].away, way.away) << how;
      EXPECT_TRUE(process.Holds(others[0].id)) << how;
      EXPECT_TRUE(process.Holds(process.Id())) << how;
      EXPECT_FALSE(process.Holds(GetCurrentProcessId())) << how;
      process.EndAll();
    }
    HANDLE left = OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str());
    EXPECT_EQ(left, nullptr) << how << ": the grandchild outlived its job";
    if (left) CloseHandle(left);
    if (!others.empty()) {
      if (HANDLE grandchild = OpenProcess(PROCESS_TERMINATE, FALSE, others[0].id)) {
        TerminateProcess(grandchild, 1);
        CloseHandle(grandchild);
      }
    }
  }
}

// A program that ends by itself is told with the status it chose.
TEST(RunnerChild, TellsTheStatusAProgramEndsWithByItself) {
  for (const DWORD status : {0u, 7u, 0x4B49u}) {
    const ChildRun run =
        RunCapturing(ThisProgram(), L"", {L"KELVORN_EXIT_WITH=" + std::to_wstring(status)}, 30000);
    ASSERT_TRUE(run.started) << status;
    EXPECT_TRUE(run.finished) << status;
    EXPECT_FALSE(run.crashed) << status;
    EXPECT_EQ(run.exitCode, status);
  }
}

// Entries of a block, in order.
std::vector<std::wstring> EntriesOf(const std::vector<wchar_t>& block) {
  std::vector<std::wstring> entries;
  for (size_t at = 0; at < block.size() && block[at];) {
    entries.emplace_back(&block[at]);
    at += entries.back().size() + 1;
  }
  return entries;
}

// A block as Windows hands one out, from its entries.
std::vector<wchar_t> BlockOf(const std::vector<std::wstring>& entries) {
  std::vector<wchar_t> block;
  for (const std::wstring& entry : entries)
    block.insert(block.end(), entry.begin(), entry.end() + 1);
  block.push_back(0);
  if (entries.empty()) block.push_back(0);
  return block;
}

TEST(RunnerChild, TheEnvironmentHoldsEachAdditionByItsNameAloneAndEndsAsWindowsWants) {
  struct Case {
    const char* what;
    std::vector<std::wstring> inherited, additions, expected;
  };
  const Case cases[] = {
      {"nothing added",
       {L"=C:=C:\\kit", L"PATH=C:\\Windows", L"TEMP=C:\\Temp"},
       {},
       {L"=C:=C:\\kit", L"PATH=C:\\Windows", L"TEMP=C:\\Temp"}},
      {"two added, as the high-resolution run adds them",
       {L"PATH=C:\\Windows", L"TEMP=C:\\Temp"},
       {L"KELVORN_SCREENSHOTS=C:\\kit\\kit-screenshots\\win32", L"KELVORN_EXPECT_DPI=144"},
       {L"PATH=C:\\Windows", L"TEMP=C:\\Temp",
        L"KELVORN_SCREENSHOTS=C:\\kit\\kit-screenshots\\win32", L"KELVORN_EXPECT_DPI=144"}},
      {"an addition in place of the inherited one, whatever its letter case",
       {L"kelvorn_expect_dpi=96", L"PATH=C:\\Windows", L"KELVORN_EXPECT_DPI_OLD=1"},
       {L"KELVORN_EXPECT_DPI=120"},
       {L"PATH=C:\\Windows", L"KELVORN_EXPECT_DPI_OLD=1", L"KELVORN_EXPECT_DPI=120"}},
      {"an empty value, and nothing inherited",
       {},
       {L"KELVORN_PROBE_CYCLE=", L"A=1"},
       {L"KELVORN_PROBE_CYCLE=", L"A=1"}},
      {"nothing at all", {}, {}, {}},
  };
  for (const Case& test : cases) {
    const std::vector<wchar_t> inherited = BlockOf(test.inherited);
    const std::vector<wchar_t> block = EnvironmentBlock(inherited.data(), test.additions);

    EXPECT_EQ(EntriesOf(block), test.expected) << test.what;
    // Windows reads entries up to an empty one: the block ends in two zeros, and holds no other
    // empty entry before them.
    ASSERT_GE(block.size(), 2u) << test.what;
    EXPECT_EQ(block[block.size() - 1], 0) << test.what;
    EXPECT_EQ(block[block.size() - 2], 0) << test.what;
    size_t length = 0;
    for (const std::wstring& entry : EntriesOf(block)) length += entry.size() + 1;
    EXPECT_EQ(block.size(), test.expected.empty() ? 2 : length + 1) << test.what;
  }
}

TEST(RunnerChild, ATestProgramGetsNoVariableTheTestsReadFromTheMaintainer) {
  // Each entry alone, in the letter case a maintainer may have typed it: dropped, or kept where
  // only its name's start is alike.
  const struct {
    const wchar_t* entry;
    bool kept;
  } entries[] = {
      {L"GTEST_FILTER=Form.*", false},
      {L"gtest_repeat=3", false},
      {L"GTEST_OUTPUT=xml:C:\\elsewhere\\", false},
      {L"TESTBRIDGE_TEST_ONLY=Form.*", false},
      {L"TEST_TMPDIR=C:\\bazel", false},
      {L"TEST_PREMATURE_EXIT_FILE=C:\\exit", false},
      {L"XML_OUTPUT_FILE=C:\\report.xml", false},
      {L"TERM=xterm", false},
      {L"TMPDIR=C:\\msys\\tmp", false},
      {L"Tmpdir=C:\\msys\\tmp", false},
      {L"KELVORN_PROBE_CYCLE=1", false},
      {L"Kelvorn_Screenshots=C:\\kit", false},
      {L"TERMINAL=xterm", true},
      {L"TMPDIRS=C:\\tmp", true},
      {L"TEST=1", true},
      {L"KELVORNISH=1", true},
      {L"TEMP=C:\\Temp", true},
      {L"PATH=C:\\Windows", true},
  };
  for (const auto& test : entries) {
    const std::vector<wchar_t> inherited = BlockOf({L"SystemRoot=C:\\Windows", test.entry});
    const std::vector<wchar_t> block =
        TestProgramEnvironment(inherited.data(), {L"TEMP=C:\\kit-report"});
    std::vector<std::wstring> expected = {L"SystemRoot=C:\\Windows"};
    if (test.kept && std::wstring(test.entry).rfind(L"TEMP=", 0) != 0) {
      expected.push_back(test.entry);
    }
    expected.push_back(L"TEMP=C:\\kit-report");
    EXPECT_EQ(EntriesOf(block), expected) << test.entry;
  }
}

TEST(RunnerChild, KeepsWhatAProgramWritesWithinBoundsWhateverItsAmount) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring file =
      std::wstring(folder) + L"kelvorn-output-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  std::vector<std::string> lines;
  {
    OutputKeeper output(
        file, [&](const std::string& line) { lines.push_back(line); }, 1 << 20);
    // 8 MB on one line, in pieces of a pipe's size, then many short lines, one of them ended
    // CR LF, and a last one without its end.
    const std::string piece(65536, 'x');
    unsigned long long fed = 0;
    const auto feed = [&](const std::string& text) {
      output.Take(text.data(), text.size());
      fed += text.size();
    };
    for (int i = 0; i < 128; ++i) feed(piece);
    feed("\n");
    for (int i = 0; i < 1000; ++i) feed("line " + std::to_string(i) + (i == 500 ? "\r\n" : "\n"));
    feed("last");
    output.Finish();
    EXPECT_EQ(output.Bytes(), fed);
    ASSERT_EQ(lines.size(), 1002u);
    EXPECT_EQ(lines[0].size(), OutputKeeper::kLineLimit + 6) << "cut, and said so";
    EXPECT_EQ(lines[0].substr(lines[0].size() - 6), " [cut]");
    EXPECT_EQ(lines[501], "line 500") << "its CR is no part of it";
    EXPECT_EQ(lines[1001], "last");
    ASSERT_EQ(output.Tail().size(), OutputKeeper::kTailLines);
    EXPECT_EQ(output.Tail().back(), "last");
    EXPECT_EQ(output.Tail().front(), "line " + std::to_string(1000 - OutputKeeper::kTailLines + 1));
  }
  HANDLE written = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(written, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size = {};
  GetFileSizeEx(written, &size);
  CloseHandle(written);
  DeleteFileW(file.c_str());
  EXPECT_GE(size.QuadPart, 1 << 20);
  EXPECT_LT(size.QuadPart, (1 << 20) + 100) << "the file keeps to its limit and says so";
}

TEST(RunnerChild, ATestProgramGetsNothingThatChangesWhichTestsRunOrHowTheyReport) {
  // As a build machine that shards its own tests, or a maintainer's own settings, may have it.
  const std::vector<wchar_t> inherited =
      BlockOf({L"GTEST_TOTAL_SHARDS=1000", L"GTEST_SHARD_INDEX=999", L"Path=C:\\Windows",
               L"gtest_filter=-*", L"GTEST_BRIEF=1", L"GTEST_OUTPUT=xml:C:\\elsewhere.xml",
               L"KELVORN_PROGRAM=C:\\other\\Kelvorn.exe", L"Kelvorn_Expect_Dpi=120", L"GTESTS=kept",
               L"TEMP=C:\\Temp"});
  EXPECT_EQ(
      EntriesOf(TestProgramEnvironment(
          inherited.data(), {L"KELVORN_SCREENSHOTS=C:\\kit\\shots", L"KELVORN_EXPECT_DPI=144"})),
      (std::vector<std::wstring>{L"Path=C:\\Windows", L"GTESTS=kept", L"TEMP=C:\\Temp",
                                 L"KELVORN_SCREENSHOTS=C:\\kit\\shots",
                                 L"KELVORN_EXPECT_DPI=144"}));
}

TEST(RunnerChild, WaitsForAKeyOnlyWhereItsWindowClosesWithIt) {
  const std::wstring doubleClicked =
      L"C:\\Windows\\system32\\cmd.exe /c ##C:\\Kelvorn-kit\\run-tests.cmd# #";
  const std::wstring runAsAdministrator =
      L"C:\\Windows\\System32\\cmd.exe /C #C:\\Kelvorn-kit\\run-tests.cmd# ";
  const std::wstring console = L"#C:\\Windows\\system32\\cmd.exe# ";
  struct Case {
    const char* what;
    const wchar_t* parent;
    const wchar_t* grandparent;
    std::wstring host;
    bool waits;
  };
  const Case cases[] = {
      {"run-tests.cmd double-clicked", L"cmd.exe", L"explorer.exe", doubleClicked, true},
      {"run-tests.cmd run as administrator", L"cmd.exe", L"explorer.exe", runAsAdministrator, true},
      {"names in other letter cases", L"CMD.EXE", L"Explorer.EXE", doubleClicked, true},
      {"the runner itself double-clicked", L"explorer.exe", L"", L"", true},
      {"a console opened from the Start menu", L"cmd.exe", L"explorer.exe", console, false},
      {"a console kept open with /k", L"cmd.exe", L"explorer.exe",
       L"cmd.exe /k C:\\Kelvorn-kit\\run-tests.cmd", false},
      {"the runner started by hand in a console", L"cmd.exe", L"explorer.exe", L"", false},
      {"a path that holds /c", L"cmd.exe", L"explorer.exe",
       L"#C:\\Windows\\system32\\cmd.exe# #C:\\kits/current\\run-tests.cmd#", false},
      {"Windows Terminal", L"cmd.exe", L"WindowsTerminal.exe", console, false},
      {"Windows Terminal's console host", L"cmd.exe", L"OpenConsole.exe", console, false},
      {"PowerShell", L"cmd.exe", L"powershell.exe",
       L"#C:\\Windows\\system32\\cmd.exe# /c run-tests.cmd", false},
      {"PowerShell 7", L"cmd.exe", L"pwsh.exe", L"cmd.exe /c run-tests.cmd", false},
      {"a script", L"cmd.exe", L"cmd.exe", L"cmd /c run-tests.cmd", false},
      {"a scheduled task", L"cmd.exe", L"svchost.exe", L"cmd.exe /c C:\\Kelvorn-kit\\run-tests.cmd",
       false},
      {"a scheduled task on Windows 7", L"cmd.exe", L"taskeng.exe",
       L"cmd.exe /c C:\\Kelvorn-kit\\run-tests.cmd", false},
      {"the runner started by PowerShell", L"powershell.exe", L"explorer.exe", L"", false},
      {"a parent that is gone", L"", L"", L"", false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(WaitsForAKey(test.parent, test.grandparent, test.host), test.waits) << test.what;
  }
}

}  // namespace
