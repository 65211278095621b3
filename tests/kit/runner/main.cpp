// The Windows test kit's runner, which run-tests.cmd starts: checks the kit's files, presses the
// shipped programs on the real first drive and beside planted DLLs, runs the project's Windows
// test programs of both widths, and ends with one verdict, writing everything into
// kit-results.txt (or kit-results-partial.txt, for a run of some steps). Built with the thread
// model of the shipped program, so that it starts on Windows XP too and says there what cannot.
//
//   run-tests.exe [STEP...]     every step, or only those named (run-tests64.exe, the same
//                               runner for 64-bit Windows, likewise)
//   run-tests.exe --can-start   nothing: says only that it could start (see kCanStart)
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checksums.h"
#include "child.h"
#include "contained.h"
#include "desktop_turn.h"
#include "drive_identity.h"
#include "facts.h"
#include "kit_verdict.h"
#include "output_keeper.h"
#include "pause_rule.h"
#include "press.h"
#include "reference_inquiry.h"
#include "run_place.h"
#include "report.h"
#include "settings.h"
#include "side_by_side.h"
#include "statuses.h"
#include "test_listing.h"
#include "user_input.h"
#include "tests/message_box.h"
#include "verdict.h"
#include "waits.h"
#include "whole_file.h"

namespace {

// What the window and the dialog load by name after start-up, and a few more names that Windows
// programs load by name, under which the planted DLL lies beside a copy of each program.
const wchar_t* const kPlantedNames[] = {L"uxtheme", L"dwmapi",    L"msimg32",    L"version",
                                        L"winmm",   L"cryptbase", L"textshaping"};

const wchar_t kAdministratorHint[] =
    L"needs administrator rights: right-click run-tests.cmd and choose \"Run as administrator\"";

// What the kit holds and writes below its folder is never longer than this (the longest,
// kit\win64\program_resources_tests.exe, has 37 characters), so a folder that leaves this much
// of Windows' path limit holds all of it.
constexpr size_t kLongestInside = 80;

struct Width {
  const wchar_t* name;     // win32 or win64
  const wchar_t* program;  // the shipped program, from the kit's top
  const wchar_t* shown;
};
const Width kWidths[] = {{L"win32", L"Kelvorn.exe", L"Kelvorn.exe (32-bit)"},
                         {L"win64", L"win64\\Kelvorn.exe", L"win64\\Kelvorn.exe (64-bit)"}};

// One run of a test program: a GoogleTest filter and what its environment adds.
struct Invocation {
  std::wstring label;
  std::wstring filter;
  std::vector<std::wstring> environment;
};

// Listed tests that no run of the kit takes here, and why.
struct LeftOutTests {
  std::string filter;
  std::wstring why;
};

// Why a test was skipped, as one line of the results: its message without the place in the
// source that GoogleTest puts first ("tests/e2e/window_test.cpp:15").
std::wstring SkipReason(const std::string& message) {
  std::wstring line;
  for (const std::string& part : Lines(message)) {
    const size_t colon = part.rfind(':');
    const bool place = line.empty() && colon != std::string::npos && colon + 1 < part.size() &&
                       part.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    if (!part.empty() && !place) line += (line.empty() ? L"" : L" ") + FromCodePage(part, CP_UTF8);
  }
  return line;
}

// Whether a text survives the ANSI code page unchanged, as a program's narrow main gets it.
bool TakesTheAnsiCodePage(const std::wstring& text) {
  if (GetACP() == CP_UTF8) return true;
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0,
                                       nullptr, &lost);
  return size > 0 && !lost;
}

const wchar_t* const kTestPrograms[] = {
    L"unit_tests", L"disk_check_tests",        L"real_drive_tests", L"show_message_tests",
    L"form_tests", L"program_resources_tests", L"e2e_tests"};

std::wstring Widen(const std::string& text) {
  return FromCodePage(text, CP_UTF8);
}

std::wstring Joined(const std::vector<std::wstring>& parts, const wchar_t* between) {
  std::wstring text;
  for (const std::wstring& part : parts) text += (text.empty() ? L"" : between) + part;
  return text;
}

std::wstring FolderOfThisProgram() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), 32768);
  path.resize(length < 32768 ? length : 0);
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The kit's folder, as a full path ending in a backslash.
std::wstring KitFolder() {
  const std::wstring above = FolderOfThisProgram() + L"..\\";
  std::wstring full(32768, L'\0');
  const DWORD length = GetFullPathNameW(above.c_str(), 32768, full.data(), nullptr);
  std::wstring root = length && length < 32768 ? full.substr(0, length) : above;
  if (root.back() != L'\\') root += L'\\';
  return root;
}

class Kit {
 public:
  Kit(std::wstring root, const Waits& waits)
      : root_(std::move(root)), waits_(waits), place_(root_), facts_(ReadSystemFacts()) {
    writable_ = place_.Folder();
  }

  int Run(const std::vector<std::wstring>& wanted) {
    if (!KnowsAll(wanted)) {
      Print(L"KIT FAILED: no step " + Joined(Unknown(wanted), L", ") +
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

 private:
  // Every step's name, and whether `wanted` (empty: all) asks for it; a test program's name
  // alone asks for both widths.
  static std::vector<std::wstring> AllSteps() {
    std::vector<std::wstring> steps = {L"checksums", L"real-drive", L"planted-dlls"};
    for (const Width& width : kWidths) {
      for (const wchar_t* program : kTestPrograms) {
        steps.push_back(std::wstring(program) + L"-" + width.name);
      }
    }
    return steps;
  }
  // A step asked for as "step:part" (e2e_tests-win32:high-dpi) asks for that run of it alone.
  static std::wstring StepOf(const std::wstring& asked) {
    return asked.substr(0, asked.find(L':'));
  }
  static std::wstring PartOf(const std::wstring& asked) {
    const size_t colon = asked.find(L':');
    return colon == std::wstring::npos ? L"" : asked.substr(colon + 1);
  }
  static bool Matches(const std::wstring& askedWithPart, const std::wstring& step) {
    const std::wstring asked = StepOf(askedWithPart);
    if (lstrcmpiW(asked.c_str(), step.c_str()) == 0) return true;
    const size_t dash = step.rfind(L'-');
    return dash != std::wstring::npos && step.compare(dash, 4, L"-win") == 0 &&
           lstrcmpiW(asked.c_str(), step.substr(0, dash).c_str()) == 0;
  }
  static bool Wants(const std::vector<std::wstring>& wanted, const std::wstring& step) {
    if (wanted.empty()) return true;
    for (const std::wstring& asked : wanted) {
      if (Matches(asked, step)) return true;
    }
    return false;
  }
  // The parts asked for of a step: empty where the whole step is.
  static std::vector<std::wstring> PartsAsked(const std::vector<std::wstring>& wanted,
                                              const std::wstring& step) {
    std::vector<std::wstring> parts;
    for (const std::wstring& asked : wanted) {
      if (!Matches(asked, step)) continue;
      if (PartOf(asked).empty()) return {};
      parts.push_back(PartOf(asked));
    }
    return parts;
  }
  static bool Known(const std::wstring& asked) {
    bool known = false;
    for (const std::wstring& step : AllSteps()) known = known || Matches(asked, step);
    const std::wstring part = PartOf(asked);
    if (known && asked.find(L':') != std::wstring::npos) {
      known = StepOf(asked).compare(0, 9, L"e2e_tests") == 0 &&
              (part == L"main" || part == L"soak" || part == L"monitors" || part == L"high-dpi");
    }
    return known;
  }
  static std::vector<std::wstring> Unknown(const std::vector<std::wstring>& wanted) {
    std::vector<std::wstring> unknown;
    for (const std::wstring& asked : wanted) {
      if (!Known(asked)) unknown.push_back(asked);
    }
    return unknown;
  }
  bool KnowsAll(const std::vector<std::wstring>& wanted) const {
    const std::vector<std::wstring> unknown = Unknown(wanted);
    if (unknown.empty()) return true;
    Print(L"No step " + Joined(unknown, L", ") + L". The steps:");
    for (const std::wstring& step : AllSteps()) Print(L"  " + step);
    Print(L"A test program's name alone (e2e_tests) runs it in both widths; e2e_tests-win32:PART");
    Print(L"runs one part of its runs alone: main, soak, monitors or high-dpi.");
    return false;
  }
  // A run of some steps keeps a file of its own, so that it never takes the place of a whole
  // run's results, which are the ones to send back.
  static std::wstring ResultsName(bool partial) {
    return partial ? L"kit-results-partial.txt" : L"kit-results.txt";
  }

  // Where what each test program writes is kept, made when first asked for.
  std::wstring OutputFolder() const {
    const std::wstring folder = writable_ + L"kit-output\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
  }

  void Header() {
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
  void Record(const std::wstring& step, Outcome outcome, std::wstring summary,
              std::vector<std::wstring> details = {}, std::wstring sharedReason = L"") {
    if (!touchedBy_.empty()) {
      // Not judged: what it saw stands below, for what it is worth.
      const wchar_t* was = outcome == Outcome::Passed   ? L"it would have passed"
                           : outcome == Outcome::Failed ? L"it would have failed"
                                                        : L"it would not have run";
      details.insert(details.begin(),
                     std::wstring(was) + (summary.empty() ? L"" : L": ") + summary);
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

  bool Runs(const Width& width) const {
    return lstrcmpW(width.name, L"win32") == 0 || facts_.windows64;
  }

  void Checksums() {
    std::string sums;
    if (!ReadWhole(root_ + L"SHA256SUMS", sums)) {
      Record(L"checksums", Outcome::Failed, L"the kit has no SHA256SUMS");
      return;
    }
    const ChecksumFindings found = CheckTheKitsFiles(root_, sums);
    if (found.listed == 0) {
      Record(L"checksums", Outcome::Failed, L"SHA256SUMS lists no file");
      return;
    }
    std::vector<std::wstring> faults;
    if (!found.differing.empty()) {
      faults.push_back(L"not as the kit was built: " + Joined(found.differing, L", "));
    }
    if (!found.missing.empty()) faults.push_back(L"missing: " + Joined(found.missing, L", "));
    if (!found.unlisted.empty()) {
      faults.push_back(L"not listed in SHA256SUMS: " + Joined(found.unlisted, L", "));
    }
    const std::wstring of = L" (of " + std::to_wstring(found.listed) + L")";
    if (faults.empty()) {
      Record(L"checksums", Outcome::Passed,
             L"all " + std::to_wstring(found.listed) +
                 L" files as the kit was built, and no other file in the kit");
    } else {
      std::vector<std::wstring> details;
      if (!found.unlisted.empty()) {
        details.push_back(
            L"a file the kit does not list runs inside a test program that loads "
            L"it by name from its folder: remove it, or unpack the kit anew");
      }
      Record(L"checksums", Outcome::Failed, Joined(faults, L"; ") + of, details);
    }
  }

  // The programs a step presses, each as a user runs it and as the debugger watches it; all
  // the presses of the kit's run go side by side (PressAll).
  struct ToPress {
    const Width* width;
    std::wstring program;
    size_t at = 0;  // its presses' place in what PressAll returns
  };

  // What the real-drive step asks before its presses: the drive itself, and Windows.
  struct DriveAsked {
    bool run = false;
    ReferenceAnswer reference;
    DriveIdentity identity;
    std::vector<std::wstring> details;
    std::vector<ToPress> presses;
  };

  DriveAsked AskTheDrive(std::vector<std::wstring>& programs) {
    DriveAsked asked;
    if (!facts_.administrator) {
      Record(L"real-drive", Outcome::NotRun, kAdministratorHint);
      return asked;
    }
    asked.run = true;
    std::vector<std::wstring>& details = asked.details;
    const ReferenceAnswer& reference = asked.reference = AskDriveZeroForItsIdentity();
    if (reference.answered) {
      wchar_t status[8];
      wsprintfW(status, L"0x%02X", reference.scsiStatus);
      details.push_back(L"The kit's own INQUIRY: drive 0 answered " + AnswerShown(reference) +
                        L" (SCSI status " + status + L"); the text rule gives " +
                        Quoted(ExpectedMessageFor(IdentificationText(reference.data))) +
                        L" for it");
    } else {
      details.push_back(L"The kit's own INQUIRY: " + DriveRefusal(reference));
    }
    const DriveIdentity& identity = asked.identity = AskWindowsForTheDriveIdentity();
    if (identity.answered) {
      details.push_back(L"Windows' storage query names drive 0: vendor " +
                        Quoted(Widen(identity.vendor)) + L", product " +
                        Quoted(Widen(identity.product)) + L", revision " +
                        Quoted(Widen(identity.revision)) + L"; the text rule gives " +
                        Quoted(ExpectedMessageFor(AsInquiryText(identity))) + L" for it");
    } else {
      details.push_back(L"Windows' storage query did not answer for drive 0 (error " +
                        std::to_wstring(identity.error) + L")");
    }
    for (const Width& width : kWidths) {
      if (!Runs(width)) continue;
      asked.presses.push_back({&width, root_ + width.program, programs.size()});
      programs.push_back(root_ + width.program);
    }
    return asked;
  }

  void RealDrive(const DriveAsked& asked, const std::vector<Presses>& pressed) {
    if (!asked.run) return;
    std::vector<std::wstring> details = asked.details;
    Outcome outcome = Outcome::Passed;
    std::vector<std::wstring> told;
    for (const Width& width : kWidths) {
      if (!Runs(width)) {
        details.push_back(std::wstring(width.shown) + L": not run: needs 64-bit Windows");
        continue;
      }
      const ToPress* mine = nullptr;
      for (const ToPress& press : asked.presses) {
        if (press.width == &width) mine = &press;
      }
      const PressVerdict verdict = JudgePresses(pressed[mine->at], [&](const PressOutcome& press) {
        return JudgeRealDrivePress(press, asked.reference, asked.identity);
      });
      details.push_back(std::wstring(width.shown) + L": " + verdict.told);
      told.push_back(std::wstring(width.shown) + L" " + verdict.told);
      if (verdict.result == Judged::Failed) {
        outcome = Outcome::Failed;
      } else if (verdict.result == Judged::NotRun && outcome == Outcome::Passed) {
        outcome = Outcome::NotRun;
      }
    }
    // A step not run says only why; what each press did stands in its details.
    Record(L"real-drive", outcome,
           outcome == Outcome::NotRun ? DriveRefusal(asked.reference) : Joined(told, L"; "),
           details);
  }

  // The copies the planted-dlls step presses, each beside the planted DLLs.
  struct Planted {
    const Width* width;
    std::wstring folder;
    bool placed = false;
    DWORD error = 0;
    size_t at = 0;
  };

  std::vector<Planted> PlantTheCopies(std::vector<std::wstring>& programs) {
    std::vector<Planted> planted;
    const std::wstring base = writable_ + L"kit-planted\\";
    CreateDirectoryW(base.c_str(), nullptr);
    for (const Width& width : kWidths) {
      if (!Runs(width)) continue;
      Planted copy{&width, base + width.name + L"\\"};
      CreateDirectoryW(copy.folder.c_str(), nullptr);
      DeleteFileW((copy.folder + L"planted-loads.txt").c_str());
      copy.placed =
          CopyFileW((root_ + width.program).c_str(), (copy.folder + L"Kelvorn.exe").c_str(), FALSE);
      const std::wstring dll = root_ + L"kit\\" + width.name + L"\\planted\\planted.dll";
      for (const wchar_t* name : kPlantedNames) {
        copy.placed =
            copy.placed && CopyFileW(dll.c_str(), (copy.folder + name + L".dll").c_str(), FALSE);
      }
      if (!copy.placed) {
        copy.error = GetLastError();
      } else {
        copy.at = programs.size();
        programs.push_back(copy.folder + L"Kelvorn.exe");
      }
      planted.push_back(copy);
    }
    return planted;
  }

  void PlantedDlls(const std::vector<Planted>& planted, const std::vector<Presses>& pressed) {
    bool passed = true;
    std::vector<std::wstring> told;
    std::vector<std::wstring> details;
    for (const Width& width : kWidths) {
      if (!Runs(width)) {
        details.push_back(std::wstring(width.shown) + L": not run: needs 64-bit Windows");
        continue;
      }
      const Planted* copy = nullptr;
      for (const Planted& one : planted) {
        if (one.width == &width) copy = &one;
      }
      if (!copy->placed) {
        passed = false;
        told.push_back(std::wstring(width.shown) + L": could not place the copy and its DLLs in " +
                       copy->folder + L" (" + FileErrorText(copy->error) + L")");
        continue;
      }
      const Presses& presses = pressed[copy->at];
      PressVerdict verdict = JudgePresses(presses, JudgePress);
      std::string loads;
      size_t before = 0;
      std::vector<std::wstring> after;
      if (ReadWhole(copy->folder + L"planted-loads.txt", loads)) {
        for (const std::string& line : Lines(loads)) {
          if (line.compare(0, 6, "after\t") == 0) after.push_back(Widen(line.substr(6)));
          if (line.compare(0, 7, "before\t") == 0) ++before;
        }
      }
      for (const std::wstring& path : after) {
        details.push_back(std::wstring(width.shown) + L": the planted " + path +
                          L" was loaded once the program's own code had begun");
      }
      if (!after.empty()) {
        verdict.result = Judged::Failed;
        verdict.told = std::to_wstring(after.size()) +
                       L" planted DLL loads once the program's own code had begun";
      } else if (presses.asAUser.started && presses.watched.started) {
        // What the planted DLLs noted says something only of copies that ran.
        verdict.told += L"; no planted DLL was loaded once its code had begun";
        if (before) {
          verdict.told += L" (" + std::to_wstring(before) +
                          L" before its entry, by the loader, in its two presses)";
        }
      }
      told.push_back(std::wstring(width.shown) + L" " + verdict.told);
      passed = passed && verdict.result == Judged::Passed;
    }
    Record(L"planted-dlls", passed ? Outcome::Passed : Outcome::Failed, Joined(told, L"; "),
           details);
  }

  // The runs of a test program: each a filter and what its environment adds. What no run takes
  // here is named in `leftOut` with why.
  std::vector<Invocation> InvocationsOf(const std::wstring& program, const std::wstring& width,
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
        {"WritesNothing.*",
         L"run by make test's comparison of what a run writes into a Wine prefix"},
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
  const std::map<std::string, std::vector<std::string>>& ListedTests(const Width& width) {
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
  std::wstring ReportFolder() {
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

  // One run of a test program: prepared, then run, then read.
  struct ProgramRun {
    std::wstring label;
    std::wstring path;
    std::wstring arguments;
    std::vector<std::wstring> environment;
    std::wstring report;
    std::wstring outputFile;
    std::vector<std::string> wanted;  // the listed tests it takes
    // Its windows touch neither the keyboard nor the focus, so it goes beside the runs like it
    // of the other width: the soak, whose presses are posted to the program's own button.
    bool sideBySide = false;
    ChildRun run;
    std::wstring touchedBy;  // what the machine's user did while it ran
  };

  // A test program's step: its runs, and what is known of it before they run.
  struct TestProgramStep {
    std::wstring step;
    bool decided = false;  // told before any run: not run here, or failed
    Outcome outcome = Outcome::NotRun;
    std::wstring summary;
    std::wstring sharedReason;
    bool partial = false;
    std::vector<std::string> listed;
    std::vector<ProgramRun> runs;
    size_t expected = 0;
    std::vector<std::wstring> failures;
    std::vector<std::wstring> details;
  };

  // `parts`: the runs asked for (main, soak, ...), or empty for all of them.
  TestProgramStep PlanTestProgram(const Width& width, const std::wstring& program,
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

  void Start(ProgramRun& run) {
    DeleteFileW(run.report.c_str());
    std::optional<UserInput> input;
    if (SendsNoInput(run)) input.emplace();
    run.run = RunCapturing(run.path, run.arguments, run.environment, waits_.testProgram.ms,
                           run.outputFile);
    if (!input) return;
    run.touchedBy = InputBetween({}, input->SoFar(), !facts_.wine);
    watchedInput_ = watchedInput_ && input->Watching();
  }

  // A run of a program whose windows a user's click or key reaches, and which sends none of
  // its own: the message and form tests, and the window's soak, whose presses are posted.
  static bool SendsNoInput(const ProgramRun& run) {
    return run.label.rfind(L"show_message_tests", 0) == 0 ||
           run.label.rfind(L"form_tests", 0) == 0 || (run.sideBySide && UsesTheDesktop(run.label));
  }

  // The test programs that show windows and press or type into them.
  static bool UsesTheDesktop(const std::wstring& step) {
    for (const wchar_t* program : {L"e2e_tests", L"show_message_tests", L"form_tests"}) {
      if (step.rfind(program, 0) == 0) return true;
    }
    return false;
  }

  // Each step's runs in turn, in the steps' order; then the runs that go side by side, together.
  void RunTestPrograms(std::vector<TestProgramStep>& steps) {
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
  bool TakeTheDesktop() {
    const bool taken = desktop_.Take(waits_.testProgram.ms, [&] {
      Print(L"  waiting for another kit on this desktop to end its window's runs");
    });
    if (!taken && !desktopToldOnce_) {
      report_.Say(L"  the runs go on beside the other kit: " + desktop_.Refusal());
      desktopToldOnce_ = true;
    }
    return taken;
  }

  void JudgeTestProgram(TestProgramStep& planned) {
    const std::wstring& step = planned.step;
    if (planned.decided) {
      Record(step, planned.outcome, planned.summary, {}, planned.sharedReason);
      return;
    }
    const std::vector<std::string>& listed = planned.listed;
    std::vector<std::wstring>& failures = planned.failures;
    std::vector<std::wstring>& details = planned.details;
    const size_t expected = planned.expected;
    size_t passed = 0, skipped = 0, ran = 0;
    for (const ProgramRun& program : planned.runs) {
      const std::wstring& label = program.label;
      const std::vector<std::string>& wanted = program.wanted;
      const std::wstring& outputFile = program.outputFile;
      const ChildRun& run = program.run;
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
        for (const ReportedTest& candidate : tests.tests) {
          if (candidate.name == test) reported = &candidate;
        }
        if (!reported || reported->result == ReportedTest::NotRun) {
          missing.push_back(test);
          continue;
        }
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
      if (run.crashed) {
        failures.push_back(label + L": crashed: " + CrashText(run.crash));
      } else if (run.overflowed) {
        failures.push_back(label + L": wrote more than " +
                           std::to_wstring(OutputKeeper::kFileLimit >> 20) +
                           L" MB, more than the kit keeps, and was ended then (what it wrote: " +
                           outputFile + L")");
      } else if (!run.finished) {
        failures.push_back(label + L": did not finish within " + WaitText(waits_.testProgram));
      } else if (!tests.read || (run.exitCode != 0 && failures.empty())) {
        failures.push_back(
            label + L": ended with status " + StatusText(run.exitCode) +
            (tests.read ? L"" : L", leaving no report of its tests (" + Widen(tests.fault) + L")"));
        const size_t from = run.tail.size() > 20 ? run.tail.size() - 20 : 0;
        for (size_t i = from; i < run.tail.size(); ++i) {
          details.push_back(L"  " + Widen(run.tail[i]));
        }
        details.push_back(L"  (all it wrote, " + std::to_wstring(run.bytes) + L" bytes, up to " +
                          std::to_wstring(OutputKeeper::kFileLimit >> 20) + L" MB: " + outputFile +
                          L")");
      }
      if (tests.read && !missing.empty()) {
        failures.push_back(label + L": ran " + std::to_wstring(wanted.size() - missing.size()) +
                           L" of the " + std::to_wstring(wanted.size()) +
                           L" listed tests it takes (not " + Widen(missing.front()) +
                           (missing.size() > 1 ? L", ..." : L"") + L")");
      }
      if (!run.contained) {
        details.push_back(label +
                          L": ran outside a job of its own: Windows let the runner put "
                          L"it in none, so what it started may have outlived it");
      }
    }
    if (expected == 0 && failures.empty()) {
      // Nothing of it was asked for that runs here (a part that needs another resolution).
      Record(step, Outcome::NotRun, L"none of its listed tests runs here (see below)", details);
      return;
    }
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
      summary = std::to_wstring(failures.size()) + L" failed (" + failures.front() +
                (failures.size() > 1 ? L", ..." : L"") + L"); " + summary;
    }
    Record(step, failures.empty() ? Outcome::Passed : Outcome::Failed, summary, details);
  }

  void LeftOut() {
    report_.Say(L"");
    report_.Say(L"Left out here, because only the Linux build machine's make test can run them:");
    report_.Say(L"  writes nothing: compares what a run changes in a Wine prefix with what a bare");
    report_.Say(L"    program's run changes");
    report_.Say(L"  Windows XP, 7 and 10 in turn on one machine: Wine reports each");
    report_.Say(L"  other makers' disk stacks: the QEMU guest's SCSI, SATA and virtio disks");
    report_.Say(L"  a program started from a path of 260 characters or more: only Wine's loader");
    report_.Say(L"    starts one from there");
    report_.Say(
        L"  the build's own rules, the fuzzers, and the altered copies that show each check");
    report_.Say(L"    failing");
  }

  int Verdict(bool partial) {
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

  std::wstring root_;
  Waits waits_;
  RunPlace place_;
  DesktopTurn desktop_;
  bool desktopToldOnce_ = false;
  bool watchedInput_ = true;  // every watch of the machine's input could be set
  std::wstring touchedBy_;    // what the machine's user did while the step being told ran
  std::map<std::wstring, std::map<std::string, std::vector<std::string>>> listed_;
  std::wstring reports_;
  bool reportsTried_ = false;
  std::wstring writable_;
  SystemFacts facts_;
  Report report_;
  std::vector<StepResult> results_;
};

// The process that started `id`, and the name of its program; false where it is gone.
bool ParentOf(DWORD id, DWORD& parent, std::wstring& parentName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == id) parent = entry.th32ParentProcessID;
  }
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); parent && more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) {
      parentName = entry.szExeFile;
      found = true;
    }
  }
  CloseHandle(snapshot);
  return found;
}

// Started by a double-click in Explorer, whose window closes with the runner (see WaitsForAKey).
bool StartedByADoubleClick() {
  DWORD parent = 0, grandparent = 0;
  std::wstring parentName, grandparentName, hostCommandLine;
  if (!ParentOf(GetCurrentProcessId(), parent, parentName)) return false;
  ParentOf(parent, grandparent, grandparentName);
  ReadEnvironment(L"KELVORN_KIT_HOST", hostCommandLine);
  return WaitsForAKey(parentName, grandparentName, hostCommandLine);
}

void WaitForAKey() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  Print(L"Press any key to close this window.");
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

// The statuses the runner ends with, which run-tests.cmd turns into 0, 1 and 2: kVerdict plus
// the verdict's own status. No Windows error, exception or killed program ends with them, so
// that a runner ended before its verdict is never read as one.
constexpr DWORD kVerdict = 0x4B490000;
// What `--can-start` ends with: the runner started, and did nothing else.
constexpr DWORD kCanStart = kVerdict + 3;

int RunTheKit(const std::vector<std::wstring>& wanted) {
  DWORD answerSeconds = 15;
  std::wstring asked;
  if (ReadEnvironment(L"KELVORN_KIT_ANSWER_SECONDS", asked) &&
      !ParseAnswerSeconds(asked, answerSeconds)) {
    Print(
        L"KIT FAILED: KELVORN_KIT_ANSWER_SECONDS is not a number of seconds from 1 to 3600 (it "
        L"holds " +
        std::to_wstring(asked.size()) + L" characters" +
        (asked.size() <= 40 ? L": " + Quoted(asked) : std::wstring()) +
        L"); set it to one, or unset it for 15 seconds");
    return 2;
  }
  const std::wstring root = KitFolder();
  if (root.size() + kLongestInside > MAX_PATH - 1) {
    Print(L"KIT FAILED: the kit's folder is too deep for Windows' path limit of " +
          std::to_wstring(MAX_PATH - 1) + L" characters: " + root + L" has " +
          std::to_wstring(root.size()) + L", and the kit needs " + std::to_wstring(kLongestInside) +
          L" more below it. Unpack the kit into a shorter folder, such as C:\\Kelvorn-kit.");
    return 1;
  }
  // One run at a time in a kit's folder (two double-clicks): the second says so at once and
  // touches nothing of the first's. The mark is a mutex of this session named after the folder,
  // which Windows drops with its run however it ends.
  const std::wstring name = L"Local\\Kelvorn-kit-run-" + FolderKey(root);
  const HANDLE mark = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD marked = GetLastError();
  if (mark && marked == ERROR_ALREADY_EXISTS) {
    Print(L"KIT FAILED: another run of the kit is under way in this folder (" + root +
          L"); this run changes nothing of it. Let that one end, then run the kit again.");
    return 1;
  }
  if (!mark && marked == ERROR_ACCESS_DENIED) {
    // A mark made by a run with other rights (one run as administrator, this one not) is
    // closed to this run: it exists, so that run is under way.
    Print(
        L"KIT FAILED: another run of the kit, started with other rights (as administrator, or "
        L"by another user), is under way in this folder (" +
        root +
        L"); this run changes nothing of it. Let that one end, then run the kit again, as "
        L"administrator.");
    return 1;
  }
  if (!mark) {
    Print(
        L"KIT FAILED: Windows refused the mark that keeps two runs of the kit in one folder "
        L"apart (error " +
        std::to_wstring(marked) +
        L"), so this run cannot know whether another is under way; "
        L"nothing ran. Run the kit again; if it says so again, restart Windows.");
    return 1;
  }
  DWORD scale = 1;
  if (ReadEnvironment(L"KELVORN_KIT_WAIT_SCALE", asked) && !ParseWaitScale(asked, scale)) {
    Print(L"KIT FAILED: KELVORN_KIT_WAIT_SCALE is not a whole number from 1 to 20 (it holds " +
          std::to_wstring(asked.size()) + L" characters" +
          (asked.size() <= 40 ? L": " + Quoted(asked) : std::wstring()) +
          L"); set it to one, or unset it for 1");
    return 2;
  }
  Kit kit(root, ScaledWaits(scale, answerSeconds));
  return kit.Run(wanted);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && lstrcmpW(argv[1], L"--can-start") == 0) return static_cast<int>(kCanStart);
  // First: whatever starts from here on inherits it.
  KeepDialogsOfCrashesAway();
  const int status = RunTheKit(std::vector<std::wstring>(argv + 1, argv + argc));
  std::wstring noPause;
  if (!ReadEnvironment(L"KELVORN_KIT_NO_PAUSE", noPause) && StartedByADoubleClick()) WaitForAKey();
  return static_cast<int>(kVerdict + static_cast<DWORD>(status));
}
