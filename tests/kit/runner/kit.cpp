// The kit's run as a whole: which steps run and in what order, the header of the results, each
// step's line, and the verdict with where the results went.
#include "kit.h"

#include "settings.h"
#include "statuses.h"
#include "tests/message_box.h"
#include "user_input.h"

Kit::Kit(std::wstring root, const Waits& waits)
    : root_(std::move(root)), waits_(waits), place_(root_), facts_(ReadSystemFacts()) {
  writable_ = place_.Folder();
}

int Kit::Run(const std::vector<std::wstring>& wanted) {
  if (!KnowsAll(wanted)) {
    Print(L"KIT FAILED: no step " + Joined(UnknownSteps(wanted), L", ") +
          L" (the steps are above); nothing ran");
    return 2;
  }
  // A run that ends before its verdict leaves no earlier run's results to be taken for its own.
  const std::wstring results = ResultsName(!wanted.empty());
  if (writable_ == root_) DeleteFileW((root_ + results).c_str());
  Header();
  if (Wants(wanted, L"checksums")) Checksums();
  // The presses of both steps go side by side; each step is told in its place.
  std::vector<std::wstring> programs;
  const bool realDrive = Wants(wanted, L"real-drive");
  const bool plantedDlls = Wants(wanted, L"planted-dlls");
  const DriveAsked drive = realDrive ? AskTheDrive(programs) : DriveAsked{};
  const std::vector<Planted> planted =
      plantedDlls ? PlantTheCopies(programs) : std::vector<Planted>{};
  // Before any program's box is up, whose focus a box of the runner's own would take.
  if (!programs.empty()) LearnSystemOkText();
  std::vector<Presses> pressed;
  {
    // The presses are posted to each program's own queue: no input of the kit's own.
    const UserInput input;
    pressed = PressAll(programs, waits_);
    touchedBy_ = InputBetween({}, input.SoFar(), !facts_.wine);
    watchedInput_ = watchedInput_ && input.Watching();
  }
  if (realDrive) RealDrive(drive, pressed);
  if (plantedDlls) PlantedDlls(planted, pressed);
  touchedBy_.clear();
  std::vector<TestProgramStep> steps;
  for (const Width& width : kWidths) {
    for (const wchar_t* program : kTestPrograms) {
      const std::wstring step = std::wstring(program) + L"-" + width.name;
      if (Wants(wanted, step)) {
        steps.push_back(PlanTestProgram(width, program, step, PartsAsked(wanted, step)));
      }
    }
  }
  RunTestPrograms(steps);
  for (TestProgramStep& step : steps) {
    // Only the runs whose input was watched (see SendsNoInput) can have been touched.
    for (const ProgramRun& run : step.runs) {
      if (touchedBy_.empty()) touchedBy_ = run.touchedBy;
    }
    JudgeTestProgram(step);
    touchedBy_.clear();
  }
  if (wanted.empty()) LeftOut();
  return Verdict(!wanted.empty());
}

bool Kit::KnowsAll(const std::vector<std::wstring>& wanted) const {
  const std::vector<std::wstring> unknown = UnknownSteps(wanted);
  if (unknown.empty()) return true;
  Print(L"No step " + Joined(unknown, L", ") + L". The steps:");
  for (const std::wstring& step : AllSteps()) Print(L"  " + step);
  Print(L"A test program's name alone (e2e_tests) runs it in both widths; e2e_tests-win32:PART");
  Print(L"runs one part of its runs alone: main, soak, monitors or high-dpi.");
  return false;
}

// A run of some steps keeps a file of its own, so that it never takes the place of a whole
// run's results, which are the ones to send back.
std::wstring Kit::ResultsName(bool partial) {
  return partial ? L"kit-results-partial.txt" : L"kit-results.txt";
}

// Where what each test program writes is kept, made when first asked for.
std::wstring Kit::OutputFolder() const {
  const std::wstring folder = writable_ + L"kit-output\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void Kit::Header() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  wchar_t when[64];
  wsprintfW(when, L"%04u-%02u-%02u %02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute);
  report_.Say(L"Kelvorn Windows test kit " KELVORN_KIT_VERSION L", run " + std::wstring(when));
  report_.Say(L"Windows: " + facts_.windows + (facts_.wine ? L" (under Wine)" : L""));
  report_.Say(std::wstring(L"System: ") + (facts_.windows64 ? L"64-bit" : L"32-bit"));
  report_.Say(L"Screen: " + std::to_wstring(facts_.dpi) + L" pixels per inch");
  report_.Say(L"Form font: " + facts_.formFont);
  report_.Say(L"ANSI code page: " + std::to_wstring(facts_.ansiCodePage));
  report_.Say(std::wstring(L"Administrator: ") + (facts_.administrator ? L"yes" : L"no"));
  report_.Say(L"Waits: the answer time " + std::to_wstring(waits_.answer.ms / 1000) +
              L" s, every wait times " + std::to_wstring(waits_.scale) +
              L" (KELVORN_KIT_WAIT_SCALE)");
  report_.Say(L"Kit: " + root_);
  if (place_.OwnFolder()) {
    report_.Say(L"This run's folder: " + writable_ +
                L" (another run holds the kit's folder: another machine's, through a share, or "
                L"another user's; each keeps its own)");
  }
  report_.Say(L"Temporary folder: " + TemporaryFolder());
  report_.Say(L"");
}

// The step's line, on the console and in the results, and below it in the results its
// details.
void Kit::Record(const std::wstring& step, Outcome outcome, std::wstring summary,
                 std::vector<std::wstring> details, std::wstring sharedReason) {
  if (!touchedBy_.empty()) {
    // Not judged: what it saw stands below, for what it is worth.
    const wchar_t* was = outcome == Outcome::Passed   ? L"it would have passed"
                         : outcome == Outcome::Failed ? L"it would have failed"
                                                      : L"it would not have run";
    details.insert(details.begin(), std::wstring(was) + (summary.empty() ? L"" : L": ") + summary);
    outcome = Outcome::NotRun;
    summary = L"the run was disturbed: " + touchedBy_ +
              L" from the machine's user came while it ran, which may have touched it; run the "
              L"kit again without touching the machine";
    sharedReason = L"disturbed by the machine's user (run the kit again without touching it)";
  }
  results_.push_back({step, outcome, summary, sharedReason});
  const wchar_t* shown = outcome == Outcome::Passed   ? L"passed"
                         : outcome == Outcome::Failed ? L"FAILED"
                                                      : L"not run";
  report_.Say(step + L": " + shown + (summary.empty() ? L"" : L": " + summary));
  for (const std::wstring& detail : details) report_.Detail(L"  " + detail);
}

bool Kit::Runs(const Width& width) const {
  return lstrcmpW(width.name, L"win32") == 0 || facts_.windows64;
}

void Kit::LeftOut() {
  report_.Say(L"");
  report_.Say(L"Left out here, because only the Linux build machine's make test can run them:");
  report_.Say(L"  writes nothing: compares what a run changes in a Wine prefix with what a bare");
  report_.Say(L"    program's run changes");
  report_.Say(L"  Windows XP, 7 and 10 in turn on one machine: Wine reports each");
  report_.Say(L"  other makers' disk stacks: the QEMU guest's SCSI, SATA and virtio disks");
  report_.Say(L"  a program started from a path of 260 characters or more: only Wine's loader");
  report_.Say(L"    starts one from there");
  report_.Say(L"  the build's own rules, the fuzzers, and the altered copies that show each check");
  report_.Say(L"    failing");
}

int Kit::Verdict(bool partial) {
  const KitVerdict verdict = JudgeTheKit(results_, AllSteps().size(), partial);
  if (!watchedInput_) {
    report_.Say(L"");
    report_.Say(
        L"Input: Windows let the runner watch no input here, so a run its user "
        L"disturbed could not be told as one");
  }
  report_.Say(L"");
  report_.Say(verdict.line);
  const std::wstring name = ResultsName(partial);
  const std::wstring& temp = place_.Fallback();
  // In the kit's folder, or the run's own there; tried there even where nothing else could be.
  const std::wstring first = writable_ == temp ? root_ : writable_;
  DWORD refused = 0;
  const std::wstring where = report_.Write(first, temp, name, refused);
  if (where.empty()) {
    Print(L"The results could not be written, neither here nor in " + temp);
  } else if (where != first + name) {
    // Where the guide does not say: why, and what lies where it does.
    const bool earlier = GetFileAttributesW((first + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    Print(L"The kit's folder did not take the results (" + FileErrorText(refused) + L")" +
          (earlier ? L": the " + name + L" in it is an earlier run's, not this run's" : L""));
  }
  if (!where.empty()) Print(L"These results: " + where);
  return verdict.exitStatus;
}
