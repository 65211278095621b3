// A test program's step judged from what its runs left: each listed test's result in its
// report, how each run ended, and what it wrote.
#include "kit.h"

#include <algorithm>

#include "contained.h"
#include "output_keeper.h"
#include "statuses.h"
#include "test_listing.h"
#include "whole_file.h"

namespace {
// Why a test was skipped, as one line of the results: its message without the place in the
// source that GoogleTest puts first ("tests/e2e/window_test.cpp:15").
std::wstring SkipReason(const std::string& message) {
  // Drops leading lines that end in a colon and digits, and joins the rest with spaces:
  // "tests/e2e/window_test.cpp:15" followed by "needs 120 dpi" gives "needs 120 dpi". Once some
  // text is kept, a later line of that form is kept too. A message with nothing but the place
  // gives an empty text, which the caller counts as a failure.
  std::wstring line;
  for (const std::string& part : Lines(message)) {
    const size_t colon = part.rfind(':');
    const bool place = line.empty() && colon != std::string::npos && colon + 1 < part.size() &&
                       part.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    if (!part.empty() && !place) line += (line.empty() ? L"" : L" ") + FromCodePage(part, CP_UTF8);
  }
  return line;
}
}  // namespace

void Kit::JudgeTestProgram(TestProgramStep& planned) {
  const std::wstring& step = planned.step;
  // Planning already settled this step, for instance because its width can't run here, so there
  // are no runs to judge.
  if (planned.decided) {
    Record(step, planned.outcome, planned.summary, {}, planned.sharedReason);
    return;
  }
  const std::vector<std::string>& listed = planned.listed;
  // These refer to the plan's own lists, so failures found while planning, such as a listed test
  // that no run takes, count in the verdict too.
  std::vector<std::wstring>& failures = planned.failures;
  std::vector<std::wstring>& details = planned.details;
  const size_t expected = planned.expected;
  size_t passed = 0, skipped = 0, ran = 0;
  for (const ProgramRun& program : planned.runs) {
    const std::wstring& label = program.label;
    const std::vector<std::string>& wanted = program.wanted;
    const std::wstring& outputFile = program.outputFile;
    const ChildRun& run = program.run;
    // No report is looked for, and the run's tests stay in `expected` without being added to
    // `ran`.
    if (!run.started) {
      failures.push_back(label + L": could not start (" + StartErrorText(run.startError) + L")");
      continue;
    }
    std::string xml;
    TestReport tests;
    if (ReadWhole(program.report, xml)) {
      tests = ParseTestReport(xml);
    } else {
      tests.fault = "it wrote none";
    }
    std::vector<std::string> missing;
    for (const std::string& test : wanted) {
      const ReportedTest* reported = nullptr;
      // Goes through the whole report without stopping, so the last entry of a name counts if
      // there are several.
      for (const ReportedTest& candidate : tests.tests) {
        if (candidate.name == test) reported = &candidate;
      }
      // Named in the report but not run is treated as absent from it.
      if (!reported || reported->result == ReportedTest::NotRun) {
        missing.push_back(test);
        continue;
      }
      // Counts passes, failures and skips alike: 7 passed, 2 skipped with a reason and 1 failed
      // make 10 that ran.
      ++ran;
      if (reported->result == ReportedTest::Passed) ++passed;
      if (reported->result == ReportedTest::Skipped) {
        // GoogleTest puts the place in the source before every skip's message: a skip with
        // nothing after it gave no reason.
        const std::wstring reason = SkipReason(reported->message);
        if (reason.empty()) {
          failures.push_back(label + L": " + Widen(test) + L" was skipped without a reason");
        } else {
          ++skipped;
          details.push_back(label + L": " + Widen(test) + L": not run: " + reason);
        }
      }
      if (reported->result == ReportedTest::Failed) {
        failures.push_back(label + L": " + Widen(test));
        details.push_back(label + L": FAILED " + Widen(test));
        for (const std::string& line : Lines(reported->message)) {
          details.push_back(L"  " + Widen(line));
        }
      }
    }
    // The reverse check: what the report holds but the list doesn't. It compares with all of the
    // program's listed tests, not just those this run's filter takes.
    for (const ReportedTest& reported : tests.tests) {
      if (reported.name == ".") {
        // GoogleTest's report of a failure outside every test: in a global set-up or
        // tear-down.
        failures.push_back(label +
                           L": failed outside its tests, in a global set-up or "
                           L"tear-down");
        for (const std::string& line : Lines(reported.message)) {
          details.push_back(L"  " + Widen(line));
        }
      } else if (std::find(listed.begin(), listed.end(), reported.name) == listed.end()) {
        failures.push_back(label + L": ran " + Widen(reported.name) +
                           L", which the kit does not list");
      }
    }
    // Only the first ending that fits is told. A crashed run may also lack a report, and the crash
    // is the cause worth naming.
    if (run.crashed) {
      failures.push_back(label + L": crashed: " + CrashText(run.crash));
    } else if (run.overflowed) {
      // The shift turns bytes into MB: 3145728 >> 20 is 3.
      failures.push_back(
          label + L": wrote more than " + std::to_wstring(OutputKeeper::kFileLimit >> 20) +
          L" MB, more than the kit keeps, and was ended then (what it wrote: " + outputFile + L")");
    } else if (!run.finished) {
      // GoogleTest's program ends with a nonzero status when a test fails, so the status is told
      // only where no failure is noted yet. A missing or unreadable report is told in any case,
      // even with status 0.
      failures.push_back(label + L": did not finish within " + WaitText(waits_.testProgram));
    } else if (!tests.read || (run.exitCode != 0 && failures.empty())) {
      failures.push_back(
          label + L": ended with status " + StatusText(run.exitCode) +
          (tests.read ? L"" : L", leaving no report of its tests (" + Widen(tests.fault) + L")"));
      // Shows the last 20 lines: of 50, those from index 30. The comparison keeps the unsigned
      // subtraction from wrapping when there are fewer.
      const size_t from = run.tail.size() > 20 ? run.tail.size() - 20 : 0;
      for (size_t i = from; i < run.tail.size(); ++i) {
        details.push_back(L"  " + Widen(run.tail[i]));
      }
      details.push_back(L"  (all it wrote, " + std::to_wstring(run.bytes) + L" bytes, up to " +
                        std::to_wstring(OutputKeeper::kFileLimit >> 20) + L" MB: " + outputFile +
                        L")");
    }
    // Without a readable report every wanted test would be missing, and how the run ended has been
    // told above. With 12 wanted and 3 missing it says 9 of the 12 ran.
    if (tests.read && !missing.empty()) {
      failures.push_back(label + L": ran " + std::to_wstring(wanted.size() - missing.size()) +
                         L" of the " + std::to_wstring(wanted.size()) +
                         L" listed tests it takes (not " + Widen(missing.front()) +
                         (missing.size() > 1 ? L", ..." : L"") + L")");
    }
    // A detail and not a failure: the tests' results stand.
    if (!run.contained) {
      details.push_back(label +
                        L": ran outside a job of its own: Windows let the runner put "
                        L"it in none, so what it started may have outlived it");
    }
  }
  // Must come before the next check, which would also hold here, since nothing expected means
  // nothing passed.
  if (expected == 0 && failures.empty()) {
    // Nothing of it was asked for that runs here (a part that needs another resolution).
    Record(step, Outcome::NotRun, L"none of its listed tests runs here (see below)", details);
    return;
  }
  // An empty `failures` rules out failed, missing and unexplained tests, so with none passed only
  // skips with a reason remain.
  if (passed == 0 && failures.empty()) {
    // Every test it ran skipped itself: it proved nothing here.
    Record(step, Outcome::NotRun,
           L"none of its " + std::to_wstring(expected) +
               L" listed tests ran here: each skipped itself (see below)",
           details);
    return;
  }
  std::wstring summary = std::to_wstring(passed) + L" tests passed";
  if (skipped) summary += L", " + std::to_wstring(skipped) + L" not run here (see below)";
  summary +=
      L"; " + std::to_wstring(ran) + L" of " + std::to_wstring(expected) + L" listed tests ran";
  if (planned.partial) summary += L" (a part of its runs, as asked)";
  if (!failures.empty()) {
    // Counts entries, not tests: one failed test and one note of missing tests make "2 failed",
    // with the first of them quoted.
    summary = std::to_wstring(failures.size()) + L" failed (" + failures.front() +
              (failures.size() > 1 ? L", ..." : L"") + L"); " + summary;
  }
  Record(step, failures.empty() ? Outcome::Passed : Outcome::Failed, summary, details);
}
