// One run of the Windows test kit, step by step: the kit's files, the presses on the real first
// drive and beside planted DLLs, and the project's test programs of both widths, each told as a
// line on the console and in the results, then one verdict. Each step lives in a file of its
// own (step_*.cpp).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "desktop_turn.h"
#include "drive_identity.h"
#include "facts.h"
#include "kit_verdict.h"
#include "press.h"
#include "reference_inquiry.h"
#include "report.h"
#include "run_place.h"
#include "step_names.h"
#include "waits.h"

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

class Kit {
 public:
  Kit(std::wstring root, const Waits& waits);

  int Run(const std::vector<std::wstring>& wanted);

 private:
  bool KnowsAll(const std::vector<std::wstring>& wanted) const;
  // A run of some steps keeps a file of its own, so that it never takes the place of a whole
  // run's results, which are the ones to send back.
  static std::wstring ResultsName(bool partial);

  // Where what each test program writes is kept, made when first asked for.
  std::wstring OutputFolder() const;

  void Header();

  // The step's line, on the console and in the results, and below it in the results its
  // details.
  void Record(const std::wstring& step, Outcome outcome, std::wstring summary,
              std::vector<std::wstring> details = {}, std::wstring sharedReason = L"");

  bool Runs(const Width& width) const;

  void Checksums();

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

  DriveAsked AskTheDrive(std::vector<std::wstring>& programs);

  void RealDrive(const DriveAsked& asked, const std::vector<Presses>& pressed);

  // The copies the planted-dlls step presses, each beside the planted DLLs.
  struct Planted {
    const Width* width;
    std::wstring folder;
    bool placed = false;
    DWORD error = 0;
    size_t at = 0;
  };

  std::vector<Planted> PlantTheCopies(std::vector<std::wstring>& programs);

  void PlantedDlls(const std::vector<Planted>& planted, const std::vector<Presses>& pressed);

  // The runs of a test program: each a filter and what its environment adds. What no run takes
  // here is named in `leftOut` with why.
  std::vector<Invocation> InvocationsOf(const std::wstring& program, const std::wstring& width,
                                        std::vector<LeftOutTests>& leftOut);

  // The tests the kit was built with, program by program, for one width.
  const std::map<std::string, std::vector<std::string>>& ListedTests(const Width& width);

  // Where the runs' reports go, and the folder their TEMP names: a folder of this runner's own,
  // outside the kit's folder, whose path the test programs can be told. GoogleTest's narrow main
  // takes its command line in the ANSI code page, and a path with a character outside it (a
  // user's name in Chinese on an English Windows) would reach it as '?': %TEMP%, else its short
  // name, else Windows' own temporary folder, else the public profile's. Empty where none can
  // be made.
  std::wstring ReportFolder();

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
                                  const std::wstring& step, const std::vector<std::wstring>& parts);

  void Start(ProgramRun& run);

  // A run of a program whose windows a user's click or key reaches, and which sends none of
  // its own: the message and form tests, and the window's soak, whose presses are posted.
  static bool SendsNoInput(const ProgramRun& run);

  // The test programs that show windows and press or type into them.
  static bool UsesTheDesktop(const std::wstring& step);

  // Each step's runs in turn, in the steps' order; then the runs that go side by side, together.
  void RunTestPrograms(std::vector<TestProgramStep>& steps);

  // The desktop for this kit's runs alone; where it cannot be had, the runs go on, told.
  bool TakeTheDesktop();

  void JudgeTestProgram(TestProgramStep& planned);

  void LeftOut();

  int Verdict(bool partial);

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
