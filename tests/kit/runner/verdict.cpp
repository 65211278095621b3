/*
 * Turns the record of one press into a result and the sentence that explains it. JudgePress runs
 * down a ladder of checks and returns at the first that fails, so each check can rely on the ones
 * above it having held. For a single window it gathers what is wrong through NotItsMessage, which
 * has Changes word what altered while the box showed. JudgeRealDrivePress starts from that result
 * and, only where it passed, compares the message with what the text rule gives for the drive's
 * answer and for the storage query's identity. No function keeps state between calls.
 */
#include "verdict.h"

#include <utility>
#include <vector>

#include "statuses.h"
#include "tests/expected_messages.h"

namespace {
PressVerdict Failed(std::wstring told) {
  return {Judged::Failed, std::move(told)};
}

// The drive's bytes as text: printable ASCII as it stands, anything else as \xNN.
std::wstring Printable(const std::string& bytes) {
  std::wstring shown;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE5 is negative: it would miss the range test's
    // meaning and widen to FFFFFFE5 in the format below, too long for the buffer. As unsigned it
    // gives \xE5, four characters and the terminator, which fill `escaped` exactly.
    const unsigned char byte = static_cast<unsigned char>(c);
    // A backslash is escaped too, as \x5C, so that a \x in the result always begins an escape and
    // never stands for the drive's own text.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += static_cast<wchar_t>(byte);
    } else {
      wchar_t escaped[5];
      wsprintfW(escaped, L"\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}
}  // namespace

// The pointer reaches into press.windows: it holds only while that press lives and its list is not
// altered.
const SeenWindow* TheMessage(const PressOutcome& press) {
  return press.windows.size() == 1 && press.windows[0].IsMessageBox() ? &press.windows[0] : nullptr;
}

std::wstring Described(const SeenWindow& window) {
  // Only the class can be known of such a window, and an empty class means that even this was not
  // read, so the rest of `parts` is not described.
  if (window.cameAndWent) {
    return window.parts.className.empty()
               ? std::wstring(L"a window that came and went before it could be read")
               : L"a window of class " + Quoted(window.parts.className) +
                     L" that came and went before it could be read";
  }
  return DescribedBox(window.parts) +
         (window.wentByItself ? L", which went by itself before a user could have read it" : L"");
}

namespace {
// What its user saw change in a box while it showed.
std::wstring Changes(const BoxParts& from, const BoxParts& to) {
  // Each aspect that differs adds one phrase, and several may be told together, as in "its caption
  // changed to "B"; its icon went".
  std::vector<std::wstring> changed;
  if (from.caption != to.caption)
    changed.push_back(L"its caption changed to " + Quoted(to.caption));
  if (from.texts != to.texts) {
    std::wstring said;
    for (const std::wstring& text : to.texts) said += (said.empty() ? L"" : L", ") + Quoted(text);
    changed.push_back(to.texts.empty() ? std::wstring(L"its text went")
                                       : L"its text changed to " + said);
  }
  if (from.buttons != to.buttons || from.others != to.others)
    changed.push_back(L"its controls changed");
  if (from.icon != to.icon) changed.push_back(to.icon ? L"an icon came" : L"its icon went");
  if (from.owner != to.owner) changed.push_back(L"its owner changed");
  if (from.ownerTakesInput != to.ownerTakesInput) {
    changed.push_back(to.ownerTakesInput ? L"its window took input again under it"
                                         : L"its window stopped taking input");
  }
  if (from.okTakesInput != to.okTakesInput)
    changed.push_back(to.okTakesInput ? L"its OK was enabled" : L"its OK was disabled");
  if (from.withinWorkArea != to.withinWorkArea) {
    changed.push_back(to.withinWorkArea ? L"it moved into the work area"
                                        : L"it moved out of the work area of every monitor");
  }
  std::wstring told;
  for (const std::wstring& one : changed) told += (told.empty() ? L"" : L"; ") + one;
  // The caller has already found the two readings different, so a difference none of the
  // comparisons above covers is still told, in general words.
  return told.empty() ? std::wstring(L"it changed") : told;
}

// What keeps the press's one window from being one of its messages, as its user would see it:
// as it came up, as it changed, and as it stood when it was dismissed.
std::vector<std::wstring> NotItsMessage(const PressOutcome& press, const SeenWindow& window) {
  // `parts` holds no reading of this window, so comparing it with a message box would only add
  // faults that say nothing.
  if (window.cameAndWent) return {L"it came and went before it could be read"};
  if (window.wentByItself)
    return {L"where the program's message stays until its user dismisses it"};
  // The branches differ in type, so this yields a temporary string, which the reference keeps
  // alive to the end of the function. A box without text counts as saying the empty string.
  const std::wstring& said = window.parts.texts.empty() ? L"" : window.parts.texts[0];
  // This picks the message to compare with, not the right one for the drive: any text other than
  // kTestInVMware is held against kFound. Whether the drive calls for that message is left to
  // JudgeRealDrivePress.
  const wchar_t* message = said == kTestInVMware ? kTestInVMware : kFound;
  std::vector<std::wstring> faults =
      NotTheMessageBox(window.parts, press.form, press.title, message);
  if (window.changed) {
    faults.push_back(L"while it showed, " + Changes(window.parts, window.changedTo) +
                     L", where a message stays as it came up");
  }
  // The last reading is put to the same rules as the first. A fault present from the start is
  // matched in its bare wording and told once; only one that appeared later gets the "when it was
  // dismissed" prefix.
  if (window.readLast) {
    for (const std::wstring& fault :
         NotTheMessageBox(window.last, press.form, press.title, message)) {
      bool told = false;
      for (const std::wstring& known : faults) told = told || known == fault;
      if (!told) faults.push_back(L"when it was dismissed, " + fault);
    }
  }
  return faults;
}

// An unnamed process 412 that is still running reads "a program (process 412), which it left
// running".
std::wstring Processes(const std::vector<JobProcess>& processes) {
  std::wstring told;
  for (const JobProcess& started : processes) {
    told += (told.empty() ? L"" : L"; ") +
            (started.name.empty() ? std::wstring(L"a program") : Quoted(started.name)) +
            L" (process " + std::to_wstring(started.id) +
            (started.away ? L", started away from its job" : L"") + L")" +
            (started.running ? L", which it left running" : L"");
  }
  return told;
}
}  // namespace

PressVerdict JudgePress(const PressOutcome& press) {
  if (!press.started)
    return Failed(L"could not start it (" + StartErrorText(press.startError) + L")");
  if (press.crashed) {
    // Only a watched press has a crash record to tell from; otherwise the status is all there is.
    return Failed(L"it crashed: " +
                  (press.watched ? CrashText(press.crash) : StatusText(press.crashStatus)));
  }
  if (press.endedEarly) {
    return Failed(
        L"it ended by itself with status " + StatusText(press.earlyStatus) +
        (press.windowFound ? L" before its window was closed" : L" before its window came up"));
  }
  if (!press.windowFound) {
    return Failed(L"its window with its button (control 1, \"Check VM\") did not come up within " +
                  press.ranOut);
  }
  // Must come before the general test for `hung`, which would also catch this case and blame the
  // press for a program that never took the click.
  if (press.hung && !press.clickTaken) {
    return Failed(L"it stopped answering before it took the click on its button, within " +
                  press.ranOut);
  }
  if (press.hung) {
    return Failed(L"it did not come back from the press and stopped answering within " +
                  press.ranOut);
  }
  std::vector<std::wstring> faults;
  // With several windows the number alone is the fault, so none is examined and `why` stays empty
  // below. With none, both conditions of the next test are false and the press goes on to the
  // later checks.
  if (press.windows.size() == 1) faults = NotItsMessage(press, press.windows[0]);
  if (press.windows.size() > 1 || !faults.empty()) {
    std::vector<std::wstring> named;
    for (const SeenWindow& window : press.windows) named.push_back(Described(window));
    std::wstring told = press.windows.size() == 1
                            ? L"it showed " + named[0]
                            : L"it showed " + std::to_wstring(press.windows.size()) + L" windows: ";
    if (press.windows.size() > 1) {
      for (size_t i = 0; i < named.size(); ++i) told += (i ? L"; " : L"") + named[i];
    }
    std::wstring why;
    for (const std::wstring& fault : faults) why += (why.empty() ? L" (" : L"; ") + fault;
    if (!why.empty()) why += L")";
    return Failed(told + why +
                  L", where a press shows nothing or one message box of its own: the system's, "
                  L"owned by its window, captioned " +
                  Quoted(press.title) + L", saying one of its messages, with " +
                  Quoted(SystemOkText()) + L" alone and no icon");
  }
  if (!press.processes.empty()) {
    return Failed(L"it started " + Processes(press.processes) +
                  L", where a press starts no program");
  }
  if (press.lingered) return Failed(L"what it showed did not go within " + press.ranOut);
  if (!press.ended)
    return Failed(L"it did not end within " + press.ranOut + L" when its window was closed");
  // The exit code is looked at only once the program is known to have ended.
  if (press.exitCode != 0) {
    return Failed(L"it ended with status " + StatusText(press.exitCode) +
                  L" when its window was closed");
  }
  // Showing nothing passes here as well; whether silence is acceptable for a given drive is for
  // JudgeRealDrivePress to say.
  const SeenWindow* message = TheMessage(press);
  return {Judged::Passed, message ? L"showed " + Quoted(message->parts.texts[0]) + L" captioned " +
                                        Quoted(message->parts.caption)
                                  : L"showed no message"};
}

const wchar_t* ExpectedMessageFor(const std::string& text) {
  return NamesAVirtualDisk(text) ? kFound : kTestInVMware;
}

std::wstring AnswerShown(const ReferenceAnswer& reference) {
  return Quoted(Printable(IdentificationText(reference.data)));
}

std::wstring DriveRefusal(const ReferenceAnswer& reference) {
  if (!reference.opened) {
    return L"drive 0 does not open for the direct SCSI pass-through (error " +
           std::to_wstring(reference.error) + L")";
  }
  // The request went through but brought no usable answer. Status 0 is spelled out as GOOD because
  // the drive then reported success, and the byte count is what tells the reader why that was not
  // enough.
  if (reference.completed) {
    wchar_t status[8];
    wsprintfW(status, L"0x%02X", reference.scsiStatus);
    return L"drive 0 does not answer the direct SCSI pass-through with standard INQUIRY data "
           L"(SCSI status " +
           std::wstring(status) + (reference.scsiStatus == 0 ? L" GOOD" : L"") + L", " +
           std::to_wstring(reference.dataLength) + L" bytes of the " +
           std::to_wstring(kStandardInquiryLength) + L" it needs at least)";
  }
  return L"drive 0 does not answer the direct SCSI pass-through (error " +
         std::to_wstring(reference.error) + L")";
}

PressVerdict JudgeRealDrivePress(const PressOutcome& press, const ReferenceAnswer& reference,
                                 const DriveIdentity& identity) {
  PressVerdict verdict = JudgePress(press);
  // JudgePress returns only Passed or Failed, so a press that failed in itself is told as such
  // even where the drive did not answer.
  if (verdict.result != Judged::Passed) return verdict;
  const SeenWindow* message = TheMessage(press);
  if (reference.answered) {
    const wchar_t* expected = ExpectedMessageFor(IdentificationText(reference.data));
    if (!message) {
      return Failed(L"showed nothing, though drive 0 answered the direct SCSI pass-through with " +
                    AnswerShown(reference) + L", for which the text rule gives " +
                    Quoted(expected));
    }
    if (message->parts.texts[0] != expected) {
      return Failed(L"showed " + Quoted(message->parts.texts[0]) + L", where the text rule gives " +
                    Quoted(expected) + L" for what drive 0 answered, " + AnswerShown(reference));
    }
  }
  // A second opinion that does not depend on the drive's answer; nullptr where the storage query
  // gave none, which skips the check below.
  const wchar_t* byIdentity =
      identity.answered ? ExpectedMessageFor(AsInquiryText(identity)) : nullptr;
  // Silence is not held against the identity: without a message there is nothing to contradict it.
  if (byIdentity && message && message->parts.texts[0] != byIdentity) {
    return Failed(L"showed " + Quoted(message->parts.texts[0]) +
                  L", which contradicts the identity Windows' storage query reports (" +
                  Quoted(byIdentity) + L" by the text rule)");
  }
  // Has to follow the identity check, so that a message contradicting the identity fails even
  // where the drive gave no answer. What the press showed is kept after the refusal.
  if (!reference.answered) return {Judged::NotRun, DriveRefusal(reference) + L"; " + verdict.told};
  verdict.told += L", as the text rule gives for what drive 0 answered, " + AnswerShown(reference);
  return verdict;
}
