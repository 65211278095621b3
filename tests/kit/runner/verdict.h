// What a press of a shipped program shows about it: the rules the kit's steps judge by, apart
// from the pressing itself, so that each way a press can go wrong is seen failing.
#pragma once

#include <string>

#include "drive_identity.h"
#include "press.h"

// A text as the kit's results quote it.
inline std::wstring Quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

struct PressVerdict {
  bool fine = false;
  std::wstring told;  // how the press ended, or the fault in it
};

// Any press: the program started, showed its window, kept answering, showed one of its own two
// messages or none, and ended with status 0 when its window was closed.
PressVerdict JudgePress(const PressOutcome& press);

// A press on the real first drive. Where Windows told the drive's identity, a message must be
// the one the text rule gives for it; a press without a message is what a drive that does not
// answer the pass-through gives, and is recorded as such.
PressVerdict JudgeRealDrivePress(const PressOutcome& press, const DriveIdentity& identity);

// The message the text rule gives for an identity Windows told.
const wchar_t* ExpectedMessageFor(const DriveIdentity& identity);
