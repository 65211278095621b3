// The test programs' steps, planned and run: each program's runs (a GoogleTest filter and what
// its environment adds each), every listed test taken by one of them or left out with why.
#include "kit.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "environment_block.h"
#include "settings.h"
#include "side_by_side.h"
#include "test_listing.h"
#include "user_input.h"
#include "whole_file.h"

namespace {
// Whether a text survives the ANSI code page unchanged, as a program's narrow main gets it.
bool TakesTheAnsiCodePage(const std::wstring& text) {
  if (GetACP() == CP_UTF8) return true;
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0,
                                       nullptr, &lost);
  return size > 0 && !lost;
}
}  // namespace

// The runs of a test program: each a filter and what its environment adds. What no run takes
// here is named in `leftOut` with why.
std::vector<Invocation> Kit::InvocationsOf(const std::wstring& program, const std::wstring& width,
                                           std::vector<LeftOutTests>& leftOut) {
  if (program != L"e2e_tests") return {{L"", L"", {}}};
  const std::wstring shots = writable_ + L"kit-screenshots\\";
  CreateDirectoryW(shots.c_str(), nullptr);
  const std::wstring screenshots = L"KELVORN_SCREENSHOTS=" + shots + width;
  std::vector<Invocation> runs = {
      // What runs under Wine in every prefix; the runs of one setting each follow.
      {L"", L"-HighDpi.*:Soak.*:WritesNothing.*:RealDisk.*:Monitors.*:Platform.*", {screenshots}},
      {L"soak", L"Soak.*", {screenshots}},
      {L"monitors", L"Monitors.*", {screenshots}},
  };
  leftOut = {
      {"WritesNothing.*", L"run by make test's comparison of what a run writes into a Wine prefix"},
      {"RealDisk.*", L"run by make test in its guest of real disk stacks"},
      {"Platform.*", L"run by make test where Wine reports a Windows it was told to"},
  };
  if (facts_.dpi == 120 || facts_.dpi == 144) {
    runs.push_back({L"high-dpi",
                    L"HighDpi.*",
                    {screenshots, L"KELVORN_EXPECT_DPI=" + std::to_wstring(facts_.dpi)}});
  } else {
    leftOut.push_back({"HighDpi.*", L"needs 120 or 144 dpi"});
  }
  return runs;
}

// The tests the kit was built with, program by program, for one width.
const std::map<std::string, std::vector<std::string>>& Kit::ListedTests(const Width& width) {
  auto& listed = listed_[width.name];
  if (listed.empty()) {
    std::string text;
    if (ReadWhole(root_ + L"kit\\" + width.name + L"\\tests.list", text)) {
      listed = ParseKitTestList(text);
    }
  }
  return listed;
}

// Where the runs' reports go, and the folder their TEMP names: a folder of this runner's own,
// outside the kit's folder, whose path the test programs can be told. GoogleTest's narrow main
// takes its command line in the ANSI code page, and a path with a character outside it (a
// user's name in Chinese on an English Windows) would reach it as '?': %TEMP%, else its short
// name, else Windows' own temporary folder, else the public profile's. Empty where none can
// be made.
std::wstring Kit::ReportFolder() {
  if (!reports_.empty() || reportsTried_) return reports_;
  reportsTried_ = true;
  const std::wstring own = L"Kelvorn-kit-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  std::vector<std::wstring> places = {TemporaryFolder()};
  wchar_t shortName[MAX_PATH];
  const DWORD length = GetShortPathNameW(places[0].c_str(), shortName, MAX_PATH);
  if (length && length < MAX_PATH) places.push_back(shortName);
  std::wstring windows, publicProfile;
  if (ReadEnvironment(L"SystemRoot", windows)) places.push_back(windows + L"\\Temp\\");
  if (ReadEnvironment(L"PUBLIC", publicProfile)) places.push_back(publicProfile + L"\\");
  for (std::wstring place : places) {
    if (place.empty()) continue;
    if (place.back() != L'\\') place += L'\\';
    const std::wstring folder = place + own;
    if (!TakesTheAnsiCodePage(folder)) continue;
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
      reports_ = folder;
      break;
    }
  }
  return reports_;
}

// `parts`: the runs asked for (main, soak, ...), or empty for all of them.
Kit::TestProgramStep Kit::PlanTestProgram(const Width& width, const std::wstring& program,
                                          const std::wstring& step,
                                          const std::vector<std::wstring>& parts) {
  TestProgramStep planned;
  planned.step = step;
  planned.partial = !parts.empty();
  // On Windows XP no test program starts, whatever its width; elsewhere the 64-bit ones need
  // 64-bit Windows.
  if (facts_.major < 6) {
    planned.decided = true;
    planned.summary =
        L"cannot start on Windows XP: its threading runtime needs GetTickCount64, which "
        L"came with Windows Vista";
    planned.sharedReason = L"cannot run on Windows XP";
    return planned;
  }
  if (!Runs(width)) {
    planned.decided = true;
    planned.summary = L"needs 64-bit Windows";
    planned.sharedReason = L"cannot run on 32-bit Windows";
    return planned;
  }
  const std::wstring path = root_ + L"kit\\" + width.name + L"\\" + program + L".exe";
  const std::string name(program.begin(), program.end());
  const auto found = ListedTests(width).find(name);
  if (found == ListedTests(width).end() || found->second.empty()) {
    planned.decided = true;
    planned.outcome = Outcome::Failed;
    planned.summary =
        L"the kit lists no tests of it (kit\\" + std::wstring(width.name) + L"\\tests.list)";
    return planned;
  }
  planned.listed = found->second;
  const std::vector<std::string>& listed = planned.listed;
  std::vector<std::wstring>& failures = planned.failures;
  std::vector<std::wstring>& details = planned.details;
  std::vector<LeftOutTests> leftOut;
  std::vector<Invocation> runs = InvocationsOf(program, width.name, leftOut);
  if (!parts.empty()) {
    // The runs not asked for are left out of this partial run, each by its own filter.
    std::vector<Invocation> asked;
    for (const Invocation& run : runs) {
      const std::wstring part = run.label.empty() ? L"main" : run.label;
      if (std::find(parts.begin(), parts.end(), part) != parts.end()) {
        asked.push_back(run);
      } else {
        leftOut.push_back({std::string(run.filter.begin(), run.filter.end()),
                           L"the " + part + L" run, not asked for in this partial run"});
      }
    }
    runs = asked;
  }
  // Every listed test is taken by one of the runs, or left out here with its reason.
  for (const LeftOutTests& left : leftOut) {
    size_t count = 0;
    for (const std::string& test : listed) count += FilterTakes(left.filter, test);
    if (count) {
      details.push_back(Widen(left.filter) + L": " + std::to_wstring(count) + L" not run here: " +
                        left.why);
    }
  }
  std::vector<std::string> untaken;
  for (const std::string& test : listed) {
    bool taken = false;
    for (const Invocation& run : runs) {
      taken = taken || FilterTakes(std::string(run.filter.begin(), run.filter.end()), test);
    }
    for (const LeftOutTests& left : leftOut) taken = taken || FilterTakes(left.filter, test);
    if (!taken) untaken.push_back(test);
  }
  if (!untaken.empty()) {
    failures.push_back(std::to_wstring(untaken.size()) +
                       L" listed tests that no run of the kit takes (" + Widen(untaken.front()) +
                       (untaken.size() > 1 ? L", ..." : L"") + L")");
  }
  for (const Invocation& invocation : runs) {
    ProgramRun run;
    run.label = invocation.label.empty() ? step : step + L" (" + invocation.label + L")";
    run.path = path;
    run.sideBySide = invocation.label == L"soak";
    const std::string filter(invocation.filter.begin(), invocation.filter.end());
    for (const std::string& test : listed) {
      if (FilterTakes(filter, test)) run.wanted.push_back(test);
    }
    planned.expected += run.wanted.size();
    if (ReportFolder().empty()) {
      failures.push_back(run.label +
                         L": not started: no folder could be made for its report whose path "
                         L"it can be told in this system's ANSI code page (%TEMP%, " +
                         L"its short name, %SystemRoot%\\Temp or %PUBLIC%)");
      continue;
    }
    run.report = ReportFolder() + run.label + L".xml";
    // Every setting of GoogleTest's is the runner's: the maintainer's own are taken out of
    // the environment (TestProgramEnvironment), and its temporary folder is the report's.
    run.arguments = L"--gtest_color=no \"--gtest_output=xml:" + run.report + L"\"";
    if (!invocation.filter.empty()) run.arguments += L" --gtest_filter=" + invocation.filter;
    run.environment = invocation.environment;
    run.environment.push_back(L"TEMP=" + ReportFolder());
    run.environment.push_back(L"TMP=" + ReportFolder());
    run.outputFile = OutputFolder() + run.label + L".txt";
    planned.runs.push_back(run);
  }
  return planned;
}

void Kit::Start(ProgramRun& run) {
  DeleteFileW(run.report.c_str());
  std::optional<UserInput> input;
  if (SendsNoInput(run)) input.emplace();
  run.run =
      RunCapturing(run.path, run.arguments, run.environment, waits_.testProgram.ms, run.outputFile);
  if (!input) return;
  run.touchedBy = InputBetween({}, input->SoFar(), !facts_.wine);
  watchedInput_ = watchedInput_ && input->Watching();
}

// A run of a program whose windows a user's click or key reaches, and which sends none of
// its own: the message and form tests, and the window's soak, whose presses are posted.
bool Kit::SendsNoInput(const ProgramRun& run) {
  return run.label.rfind(L"show_message_tests", 0) == 0 || run.label.rfind(L"form_tests", 0) == 0 ||
         (run.sideBySide && UsesTheDesktop(run.label));
}

// The test programs that show windows and press or type into them.
bool Kit::UsesTheDesktop(const std::wstring& step) {
  for (const wchar_t* program : {L"e2e_tests", L"show_message_tests", L"form_tests"}) {
    if (step.rfind(program, 0) == 0) return true;
  }
  return false;
}

// Each step's runs in turn, in the steps' order; then the runs that go side by side, together.
void Kit::RunTestPrograms(std::vector<TestProgramStep>& steps) {
  std::vector<ProgramRun*> together;
  for (TestProgramStep& step : steps) {
    for (ProgramRun& run : step.runs) {
      if (run.sideBySide) {
        together.push_back(&run);
        continue;
      }
      Print(L"  running " + run.label);
      const bool turn = UsesTheDesktop(run.label) && TakeTheDesktop();
      Start(run);
      if (turn) desktop_.Give();
    }
  }
  std::vector<std::function<void()>> works;
  for (ProgramRun* run : together) {
    Print(L"  running " + run->label + (together.size() > 1 ? L", side by side" : L""));
    works.push_back([this, run] { Start(*run); });
  }
  const bool turn = !works.empty() && TakeTheDesktop();
  SideBySide(works);
  if (turn) desktop_.Give();
}

// The desktop for this kit's runs alone; where it cannot be had, the runs go on, told.
bool Kit::TakeTheDesktop() {
  const bool taken = desktop_.Take(waits_.testProgram.ms, [&] {
    Print(L"  waiting for another kit on this desktop to end its window's runs");
  });
  if (!taken && !desktopToldOnce_) {
    report_.Say(L"  the runs go on beside the other kit: " + desktop_.Refusal());
    desktopToldOnce_ = true;
  }
  return taken;
}
