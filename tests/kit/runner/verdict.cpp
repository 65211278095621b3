#include "verdict.h"

#include <utility>

#include "check/disk_check.h"
#include "tests/expected_messages.h"

namespace {
PressVerdict Fault(std::wstring told) {
  return {false, std::move(told)};
}

// A crash ends a program with the exception's code, which Windows' documentation and a
// maintainer know in hexadecimal; a program's own status reads better in decimal.
std::wstring ExitStatus(DWORD code) {
  if (code < 0x80000000u) return std::to_wstring(code);
  wchar_t hex[11];
  wsprintfW(hex, L"0x%08lX", static_cast<unsigned long>(code));
  return hex;
}
}  // namespace

PressVerdict JudgePress(const PressOutcome& press) {
  if (!press.started) {
    return Fault(L"could not start it (error " + std::to_wstring(press.startError) + L")");
  }
  if (!press.windowFound) return Fault(L"its window with the button did not come up");
  if (press.hung) return Fault(L"it stopped answering after the press");
  if (!press.ended) return Fault(L"it did not end when its window was closed");
  if (press.exitCode != 0) return Fault(L"it ended with exit status " + ExitStatus(press.exitCode));
  if (press.message && press.text != kFound && press.text != kTestInVMware) {
    return Fault(L"it showed a message of neither kind: " + Quoted(press.text));
  }
  return {true, press.message
                    ? L"showed " + Quoted(press.text) + L" captioned " + Quoted(press.caption)
                    : L"showed no message"};
}

const wchar_t* ExpectedMessageFor(const DriveIdentity& identity) {
  return IsVMwareDiskText(AsInquiryText(identity)) ? kFound : kTestInVMware;
}

PressVerdict JudgeRealDrivePress(const PressOutcome& press, const DriveIdentity& identity) {
  PressVerdict verdict = JudgePress(press);
  if (!verdict.fine) return verdict;
  if (!press.message) {
    verdict.told += L": the drive did not answer the pass-through, and a press then ends quietly";
  } else if (identity.answered && press.text != ExpectedMessageFor(identity)) {
    verdict.fine = false;
    verdict.told += L", which contradicts the text rule for the identity Windows reports (" +
                    Quoted(ExpectedMessageFor(identity)) + L")";
  }
  return verdict;
}
