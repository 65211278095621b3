// The Windows test kit's runner, which run-tests.cmd starts: checks the kit's files, presses the
// shipped programs on the real first drive and beside planted DLLs, runs the project's Windows
// test programs of both widths, and ends with one verdict, writing everything into
// kit-results.txt. Built with the thread model of the shipped program, so that it starts on
// Windows XP too and says there what cannot.
//
//   run-tests.exe [STEP...]   every step, or only those named
#include <windows.h>

#include <string>
#include <vector>

#include "child.h"
#include "drive_identity.h"
#include "facts.h"
#include "press.h"
#include "report.h"
#include "sha256.h"
#include "verdict.h"

namespace {

// What the window and the dialog load by name after start-up, and a few more names that Windows
// programs load by name, under which the planted DLL lies beside a copy of each program.
const wchar_t* const kPlantedNames[] = {L"uxtheme", L"dwmapi",    L"msimg32",    L"version",
                                        L"winmm",   L"cryptbase", L"textshaping"};

const wchar_t kAdministratorHint[] =
    L"needs administrator rights: right-click run-tests.cmd and choose \"Run as administrator\"";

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

const wchar_t* const kTestPrograms[] = {
    L"unit_tests", L"disk_check_tests",        L"real_drive_tests", L"show_message_tests",
    L"form_tests", L"program_resources_tests", L"e2e_tests"};

enum class Outcome { Passed, Failed, NotRun };

struct StepResult {
  std::wstring name;
  Outcome outcome;
  std::wstring summary;
  bool mustRun;  // not running it keeps the kit from passing
};

std::wstring Widen(const std::string& text) {
  return FromCodePage(text, CP_UTF8);
}

std::wstring FolderOfThisProgram() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  std::wstring folder(path, length < 32768 ? length : 0);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  return true;
}

class Kit {
 public:
  Kit() : root_(FolderOfThisProgram() + L"..\\"), facts_(ReadSystemFacts()) {
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(root_.c_str(), 32768, full, nullptr);
    if (length && length < 32768) root_.assign(full, length);
    if (root_.back() != L'\\') root_ += L'\\';
    writable_ = WritableFolder();
  }

  int Run(const std::vector<std::wstring>& wanted) {
    if (!KnowsAll(wanted)) return 2;
    Header();
    if (Wants(wanted, L"checksums")) Checksums();
    if (Wants(wanted, L"real-drive")) RealDrive();
    if (Wants(wanted, L"planted-dlls")) PlantedDlls();
    for (const Width& width : kWidths) {
      for (const wchar_t* program : kTestPrograms) {
        const std::wstring step = std::wstring(program) + L"-" + width.name;
        if (Wants(wanted, step)) TestProgram(width, program, step);
      }
    }
    if (wanted.empty()) LeftOut();
    return Verdict();
  }

 private:
  // Every step's name, and whether `wanted` (empty: all) asks for it; a test program's name
  // alone asks for both widths.
  std::vector<std::wstring> AllSteps() const {
    std::vector<std::wstring> steps = {L"checksums", L"real-drive", L"planted-dlls"};
    for (const Width& width : kWidths) {
      for (const wchar_t* program : kTestPrograms) {
        steps.push_back(std::wstring(program) + L"-" + width.name);
      }
    }
    return steps;
  }
  static bool Matches(const std::wstring& asked, const std::wstring& step) {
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
  bool KnowsAll(const std::vector<std::wstring>& wanted) const {
    for (const std::wstring& asked : wanted) {
      bool known = false;
      for (const std::wstring& step : AllSteps()) known = known || Matches(asked, step);
      if (!known) {
        Print(L"No step " + asked + L". The steps:");
        for (const std::wstring& step : AllSteps()) Print(L"  " + step);
        Print(L"A test program's name alone (e2e_tests) runs it in both widths.");
        return false;
      }
    }
    return true;
  }

  // The kit's own folder where it can be written, else a folder in %TEMP%.
  std::wstring WritableFolder() const {
    const std::wstring probe = root_ + L"kit-write-check.tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return root_;
    }
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp, length) + L"Kelvorn-kit\\";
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
    report_.Say(L"ANSI code page: " + std::to_wstring(facts_.ansiCodePage));
    report_.Say(std::wstring(L"Administrator: ") + (facts_.administrator ? L"yes" : L"no"));
    report_.Say(L"Kit: " + root_);
    report_.Say(L"");
  }

  void Record(const std::wstring& step, Outcome outcome, const std::wstring& summary,
              bool mustRun = false) {
    results_.push_back({step, outcome, summary, mustRun});
    const wchar_t* shown = outcome == Outcome::Passed   ? L"passed"
                           : outcome == Outcome::Failed ? L"FAILED"
                                                        : L"not run";
    report_.Say(step + L": " + shown + (summary.empty() ? L"" : L": " + summary));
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
    std::vector<std::wstring> differing;
    size_t checked = 0;
    for (const std::string& line : Lines(sums)) {
      if (line.size() < 67 || line.compare(64, 2, "  ") != 0) continue;
      std::wstring name = Widen(line.substr(66));
      for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
      std::string bytes;
      ++checked;
      if (!ReadWhole(root_ + name, bytes)) {
        differing.push_back(name + L" (missing)");
        continue;
      }
      Sha256 digest;
      digest.Add(bytes.data(), bytes.size());
      if (digest.Hex() != line.substr(0, 64)) differing.push_back(name);
    }
    if (checked == 0) {
      Record(L"checksums", Outcome::Failed, L"SHA256SUMS lists no file");
    } else if (!differing.empty()) {
      std::wstring list;
      for (const std::wstring& name : differing) list += (list.empty() ? L"" : L", ") + name;
      Record(L"checksums", Outcome::Failed,
             L"not as the kit was built: " + list + L" (of " + std::to_wstring(checked) + L")");
    } else {
      Record(L"checksums", Outcome::Passed,
             L"all " + std::to_wstring(checked) + L" files as the kit was built");
    }
  }

  DWORD AnswerWaitMs() const {
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"KELVORN_KIT_ANSWER_SECONDS", value, 16);
    const int seconds = length && length < 16 ? _wtoi(value) : 0;
    return static_cast<DWORD>(seconds > 0 ? seconds : 15) * 1000;
  }

  void RealDrive() {
    if (!facts_.administrator) {
      Record(L"real-drive", Outcome::NotRun, kAdministratorHint, true);
      return;
    }
    const DriveIdentity identity = AskWindowsForTheDriveIdentity();
    if (identity.answered) {
      report_.Detail(L"  Windows' storage query names drive 0: vendor " +
                     Quoted(Widen(identity.vendor)) + L", product " +
                     Quoted(Widen(identity.product)) + L", revision " +
                     Quoted(Widen(identity.revision)) + L"; the text rule gives " +
                     Quoted(ExpectedMessageFor(identity)) + L" for it");
    } else {
      report_.Detail(L"  Windows' storage query did not answer for drive 0 (error " +
                     std::to_wstring(identity.error) + L"): the messages alone are recorded");
    }
    bool passed = true;
    std::wstring summary;
    for (const Width& width : kWidths) {
      if (!Runs(width)) {
        report_.Detail(std::wstring(L"  ") + width.shown + L": not run: needs 64-bit Windows");
        continue;
      }
      const PressOutcome press = PressOnce(root_ + width.program, AnswerWaitMs());
      const PressVerdict verdict = JudgeRealDrivePress(press, identity);
      report_.Detail(std::wstring(L"  ") + width.shown + L": " + verdict.told);
      summary += (summary.empty() ? L"" : L"; ") + std::wstring(width.shown) + L" " + verdict.told;
      passed = passed && verdict.fine;
    }
    Record(L"real-drive", passed ? Outcome::Passed : Outcome::Failed, summary);
  }

  void PlantedDlls() {
    bool passed = true;
    std::wstring summary;
    const std::wstring base = writable_ + L"kit-planted\\";
    CreateDirectoryW(base.c_str(), nullptr);
    for (const Width& width : kWidths) {
      if (!Runs(width)) {
        report_.Detail(std::wstring(L"  ") + width.shown + L": not run: needs 64-bit Windows");
        continue;
      }
      const std::wstring folder = base + width.name + L"\\";
      CreateDirectoryW(folder.c_str(), nullptr);
      const std::wstring copy = folder + L"Kelvorn.exe";
      const std::wstring log = folder + L"planted-loads.txt";
      DeleteFileW(log.c_str());
      bool placed = CopyFileW((root_ + width.program).c_str(), copy.c_str(), FALSE) != FALSE;
      const std::wstring planted = root_ + L"kit\\" + width.name + L"\\planted\\planted.dll";
      for (const wchar_t* name : kPlantedNames) {
        placed = placed && CopyFileW(planted.c_str(), (folder + name + L".dll").c_str(), FALSE);
      }
      if (!placed) {
        passed = false;
        summary += (summary.empty() ? L"" : L"; ") + std::wstring(width.shown) +
                   L": could not place the copy and its DLLs in " + folder;
        continue;
      }
      const PressOutcome press = PressOnce(copy, AnswerWaitMs());
      PressVerdict verdict = JudgePress(press);
      std::string loads;
      size_t before = 0;
      std::vector<std::wstring> after;
      if (ReadWhole(log, loads)) {
        for (const std::string& line : Lines(loads)) {
          if (line.compare(0, 6, "after\t") == 0) after.push_back(Widen(line.substr(6)));
          if (line.compare(0, 7, "before\t") == 0) ++before;
        }
      }
      for (const std::wstring& path : after) {
        report_.Detail(std::wstring(L"  ") + width.shown + L": the planted " + path +
                       L" was loaded once the program's own code had begun");
      }
      if (!after.empty()) {
        verdict.fine = false;
        verdict.told = std::to_wstring(after.size()) +
                       L" planted DLL loads once the program's own code had begun";
      } else {
        verdict.told += L"; no planted DLL was loaded once its code had begun";
        if (before) {
          verdict.told += L" (" + std::to_wstring(before) + L" before its entry, by the loader)";
        }
      }
      summary += (summary.empty() ? L"" : L"; ") + std::wstring(width.shown) + L" " + verdict.told;
      passed = passed && verdict.fine;
    }
    Record(L"planted-dlls", passed ? Outcome::Passed : Outcome::Failed, summary);
  }

  std::vector<Invocation> InvocationsOf(const std::wstring& program, const std::wstring& width) {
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
    if (facts_.dpi == 120 || facts_.dpi == 144) {
      runs.push_back({L"high-dpi",
                      L"HighDpi.*",
                      {screenshots, L"KELVORN_EXPECT_DPI=" + std::to_wstring(facts_.dpi)}});
    } else {
      report_.Say(program + L"-" + width + L": HighDpi: not run: needs 120 or 144 dpi");
    }
    return runs;
  }

  void TestProgram(const Width& width, const std::wstring& program, const std::wstring& step) {
    if (!Runs(width)) {
      Record(step, Outcome::NotRun, L"needs 64-bit Windows");
      return;
    }
    if (facts_.major < 6) {
      Record(step, Outcome::NotRun,
             L"cannot start on Windows XP: its threading runtime needs GetTickCount64, which "
             L"came with Windows Vista");
      return;
    }
    const std::wstring path = root_ + L"kit\\" + width.name + L"\\" + program + L".exe";
    size_t passed = 0, skipped = 0;
    std::vector<std::wstring> failures;
    for (const Invocation& invocation : InvocationsOf(program, width.name)) {
      std::wstring arguments = L"--gtest_color=no";
      if (!invocation.filter.empty()) arguments += L" --gtest_filter=" + invocation.filter;
      Print(L"  running " + step +
            (invocation.label.empty() ? L"" : L" (" + invocation.label + L")"));
      const ChildRun run = RunCapturing(path, arguments, invocation.environment, 20 * 60 * 1000);
      const std::wstring label =
          invocation.label.empty() ? step : step + L" (" + invocation.label + L")";
      if (!run.started) {
        failures.push_back(label + L": could not start (error " + std::to_wstring(run.startError) +
                           L")");
        continue;
      }
      const GoogleTestRun tests = ReadGoogleTest(run.output);
      for (const TestOutcome& test : tests.tests) {
        if (test.result == TestOutcome::Passed) ++passed;
        if (test.result == TestOutcome::Skipped) {
          ++skipped;
          std::wstring reason;
          for (const std::string& line : test.detail) {
            if (line.find(": Skipped") != std::string::npos || line.empty()) continue;
            reason += (reason.empty() ? L"" : L" ") + Widen(line);
          }
          report_.Detail(L"  " + label + L": " + Widen(test.name) + L": not run: " + reason);
        }
        if (test.result == TestOutcome::Failed) {
          failures.push_back(label + L": " + Widen(test.name));
          report_.Detail(L"  " + label + L": FAILED " + Widen(test.name));
          for (const std::string& line : test.detail) report_.Detail(L"    " + Widen(line));
        }
      }
      if (!run.finished) {
        failures.push_back(label + L": did not finish in 20 minutes");
      } else if (!tests.completed || (run.exitCode != 0 && failures.empty())) {
        failures.push_back(label + L": ended with exit status " + std::to_wstring(run.exitCode) +
                           L" before its summary");
        const std::vector<std::string> lines = Lines(run.output);
        const size_t from = lines.size() > 20 ? lines.size() - 20 : 0;
        for (size_t i = from; i < lines.size(); ++i) report_.Detail(L"    " + Widen(lines[i]));
      }
    }
    std::wstring summary = std::to_wstring(passed) + L" tests passed";
    if (skipped) summary += L", " + std::to_wstring(skipped) + L" not run here (see below)";
    if (!failures.empty()) {
      summary = std::to_wstring(failures.size()) + L" failed (" + failures.front() +
                (failures.size() > 1 ? L", ..." : L"") + L"); " + summary;
    }
    Record(step, failures.empty() ? Outcome::Passed : Outcome::Failed, summary);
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

  int Verdict() {
    std::wstring failing;
    for (const StepResult& result : results_) {
      if (result.outcome == Outcome::Failed) {
        failing += (failing.empty() ? L"" : L", ") + result.name;
      } else if (result.outcome == Outcome::NotRun && result.mustRun) {
        failing +=
            (failing.empty() ? L"" : L", ") + result.name + L" (not run: " + result.summary + L")";
      }
    }
    report_.Say(L"");
    report_.Say(failing.empty() ? L"KIT PASSED" : L"KIT FAILED: " + failing);
    std::wstring temp(MAX_PATH + 1, L'\0');
    temp.resize(GetTempPathW(MAX_PATH + 1, temp.data()));
    const std::wstring where = report_.Write(writable_, temp);
    Print(where.empty() ? L"The results could not be written, neither here nor in " + temp
                        : L"These results: " + where);
    return failing.empty() ? 0 : 1;
  }

  std::wstring root_;
  std::wstring writable_;
  SystemFacts facts_;
  Report report_;
  std::vector<StepResult> results_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> wanted(argv + 1, argv + argc);
  Kit kit;
  return kit.Run(wanted);
}
