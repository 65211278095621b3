// What a press of a shipped program shows about it: the rules the kit's steps judge by, apart
// from the pressing itself, so that each way a press can go wrong is seen failing.
#pragma once

#include <string>

#include "drive_identity.h"
#include "press.h"
#include "reference_inquiry.h"

// A text as the kit's results quote it.
inline std::wstring Quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

enum class Judged { Passed, Failed, NotRun };

struct PressVerdict {
  Judged result = Judged::Failed;
  std::wstring told;  // how the press ended, or the fault in it
};

// Any press, judged in this order: it could not start; it crashed; it ended by itself (before
// its window came up, or after, with its status); its window with its button did not come up;
// it did not come back from the press; it showed anything but nothing or one message box of its
// own (the system's, owned by its window, which takes no input under it, captioned with its
// title, saying one of its two messages and nothing else, with OK alone and no icon), or a
// window that came and went (each window it showed is named); it started a process (each is
// named, and whether it left it running); what it showed did not go; it did not end, or not with
// status 0, when its window was closed. Else it passed.
PressVerdict JudgePress(const PressOutcome& press);

// The one message box a press showed, where it showed exactly one window and that a message
// box; nullptr otherwise.
const SeenWindow* TheMessage(const PressOutcome& press);

// A window as the results name it: "a message box captioned "Kelvorn" saying "..." with no
// icon".
std::wstring Described(const SeenWindow& window);

// A press on the real first drive, judged by what the drive answered the kit's own request:
// where it answered, the press must show the message the text rule gives for that answer (and
// the one it gives for the identity Windows' storage query reports, where that answers); a
// press that shows nothing then fails. Where the drive does not answer the kit either, nothing
// can be judged of the message: the press is not run, unless it failed in itself.
PressVerdict JudgeRealDrivePress(const PressOutcome& press, const ReferenceAnswer& reference,
                                 const DriveIdentity& identity);

// A program's two presses (see PressAsAUserAndWatched), each judged by `judge`: a crash the
// watched one met is told first, with where it happened; then whatever the press its user sees
// did wrong; then whatever the watched one did wrong. Where both hold, the press its user sees
// is told.
template <class Judge>
PressVerdict JudgePresses(const Presses& presses, Judge judge) {
  const PressVerdict watched = judge(presses.watched);
  if (presses.watched.crashed && watched.result == Judged::Failed) return watched;
  const PressVerdict asAUser = judge(presses.asAUser);
  if (asAUser.result == Judged::Failed)
    return {Judged::Failed, L"as a user runs it: " + asAUser.told};
  if (watched.result == Judged::Failed) {
    return {Judged::Failed, L"under the kit's debugger: " + watched.told};
  }
  return asAUser;
}

// The message the text rule gives for an identification text.
const wchar_t* ExpectedMessageFor(const std::string& text);

// What the drive answered, as the results tell it.
std::wstring AnswerShown(const ReferenceAnswer& reference);

// Why the kit's own request got no answer: "drive 0 does not answer the direct SCSI
// pass-through (error 50)".
std::wstring DriveRefusal(const ReferenceAnswer& reference);
