// The steps that press the shipped programs: real-drive, on the machine's first drive, and
// planted-dlls, a copy of each beside DLLs planted under the names Windows programs load.
#include "kit.h"

#include <algorithm>

#include "statuses.h"
#include "verdict.h"
#include "whole_file.h"

namespace {
// What the window and the dialog load by name after start-up, and a few more names that Windows
// programs load by name, under which the planted DLL lies beside a copy of each program.
const wchar_t* const kPlantedNames[] = {L"uxtheme", L"dwmapi",    L"msimg32",    L"version",
                                        L"winmm",   L"cryptbase", L"textshaping"};

const wchar_t kAdministratorHint[] =
    L"needs administrator rights: right-click run-tests.cmd and choose \"Run as administrator\"";

// The one of a step's entries made for `width`: each step makes one for every width that runs.
template <class Entry>
const Entry& OfWidth(const std::vector<Entry>& entries, const Width& width) {
  // The result is used without a check for the end, so an entry for this width must exist. Callers
  // ask only after Runs(width) held, the same condition under which the entries were made. Widths
  // are compared by address: pass an element of kWidths, not a copy of one.
  return *std::find_if(entries.begin(), entries.end(),
                       [&](const Entry& entry) { return entry.width == &width; });
}
}  // namespace

// Appends the programs to press to the shared list and notes each one's index, by which RealDrive
// later finds its presses; the results must therefore keep the order of `programs`. Without
// administrator rights the step is recorded here and `run` stays unset, so that RealDrive doesn't
// record it a second time.
Kit::DriveAsked Kit::AskTheDrive(std::vector<std::wstring>& programs) {
  DriveAsked asked;
  if (!facts_.administrator) {
    Record(L"real-drive", Outcome::NotRun, kAdministratorHint);
    return asked;
  }
  asked.run = true;
  std::vector<std::wstring>& details = asked.details;
  // Kept in `asked` as well as told, because RealDrive judges each press against this answer after
  // the programs have run.
  const ReferenceAnswer& reference = asked.reference = AskDriveZeroForItsIdentity();
  if (reference.answered) {
    // wsprintfW isn't told the buffer's size: "0x", up to five hex digits and the terminator fit
    // in eight. A status of 2 is shown as 0x02.
    wchar_t status[8];
    wsprintfW(status, L"0x%02X", reference.scsiStatus);
    details.push_back(L"The kit's own INQUIRY: drive 0 answered " + AnswerShown(reference) +
                      L" (SCSI status " + status + L"); the text rule gives " +
                      Quoted(ExpectedMessageFor(IdentificationText(reference.data))) + L" for it");
  } else {
    details.push_back(L"The kit's own INQUIRY: " + DriveRefusal(reference));
  }
  // Asked whether or not the INQUIRY was answered. A refusal of either adds a line to the details,
  // and the presses are planned all the same.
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
    // The index is taken before the path is added: with two paths already in the list, the first
    // width gets 2 and the next 3.
    asked.presses.push_back({&width, root_ + width.program, programs.size()});
    programs.push_back(root_ + width.program);
  }
  return asked;
}

void Kit::RealDrive(const DriveAsked& asked, const std::vector<Presses>& pressed) {
  if (!asked.run) return;
  std::vector<std::wstring> details = asked.details;
  Outcome outcome = Outcome::Passed;
  std::vector<std::wstring> told;
  for (const Width& width : kWidths) {
    if (!Runs(width)) {
      details.push_back(std::wstring(width.shown) + L": not run: needs 64-bit Windows");
      continue;
    }
    // JudgePresses hands over one press at a time; the lambda adds the two answers about the drive
    // that the judgement also needs.
    const PressVerdict verdict =
        JudgePresses(pressed[OfWidth(asked.presses, width).at], [&](const PressOutcome& press) {
          return JudgeRealDrivePress(press, asked.reference, asked.identity);
        });
    details.push_back(std::wstring(width.shown) + L": " + verdict.told);
    told.push_back(std::wstring(width.shown) + L" " + verdict.told);
    // The worst result of the widths stands, in whichever order they come: Failed replaces
    // anything, while NotRun replaces only Passed. A width that can't run here was passed over
    // above and leaves the outcome alone.
    if (verdict.result == Judged::Failed) {
      outcome = Outcome::Failed;
    } else if (verdict.result == Judged::NotRun && outcome == Outcome::Passed) {
      outcome = Outcome::NotRun;
    }
  }
  // A step not run says only why; what each press did stands in its details.
  Record(L"real-drive", outcome,
         outcome == Outcome::NotRun ? DriveRefusal(asked.reference) : Joined(told, L"; "), details);
}

// Makes one folder for each width that runs, with the program's copy and the DLLs in it. A copy
// that could not be placed is still returned, with its error, but adds nothing to `programs`, so
// its `at` must not be used.
std::vector<Kit::Planted> Kit::PlantTheCopies(std::vector<std::wstring>& programs) {
  std::vector<Planted> planted;
  const std::wstring base = writable_ + L"kit-planted\\";
  // The result isn't looked at: the folder may remain from an earlier run, and if it could not be
  // made the copying below fails and tells why. CreateDirectoryW makes one level at a time, so
  // this one comes before the widths' own.
  CreateDirectoryW(base.c_str(), nullptr);
  for (const Width& width : kWidths) {
    if (!Runs(width)) continue;
    Planted copy{&width, base + width.name + L"\\"};
    CreateDirectoryW(copy.folder.c_str(), nullptr);
    // Loads noted in an earlier run would otherwise be read as this run's and could fail the step.
    DeleteFileW((copy.folder + L"planted-loads.txt").c_str());
    copy.placed =
        CopyFileW((root_ + width.program).c_str(), (copy.folder + L"Kelvorn.exe").c_str(), FALSE);
    const std::wstring dll = root_ + L"kit\\" + width.name + L"\\planted\\planted.dll";
    for (const wchar_t* name : kPlantedNames) {
      // The first failure skips the copies left, so that none of them replaces the error read
      // below. FALSE lets a copy overwrite what an earlier run left.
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

// Judges each width by two things: how its presses went, and what planted-loads.txt beside the
// copy says was loaded. Needs the presses to have ended, since the file is read here.
void Kit::PlantedDlls(const std::vector<Planted>& planted, const std::vector<Presses>& pressed) {
  bool passed = true;
  std::vector<std::wstring> told;
  std::vector<std::wstring> details;
  for (const Width& width : kWidths) {
    if (!Runs(width)) {
      details.push_back(std::wstring(width.shown) + L": not run: needs 64-bit Windows");
      continue;
    }
    const Planted* copy = &OfWidth(planted, width);
    // Has to come before `pressed` is indexed, as a copy that was not placed has no index there.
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
    // An unreadable or absent file counts as no loads, which is told as a finding only where both
    // presses started. A line "after", a tab and a path yields the path from its seventh character
    // on; "before" lines are merely counted, as loads by the loader ahead of the entry don't fail
    // the step.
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
    // One such load fails the width even if its presses passed, and its text takes the place of
    // theirs; the paths stand in the details.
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
    // Anything but Passed fails this step, a NotRun verdict included, unlike in RealDrive.
    passed = passed && verdict.result == Judged::Passed;
  }
  Record(L"planted-dlls", passed ? Outcome::Passed : Outcome::Failed, Joined(told, L"; "), details);
}
