#include "verdict.h"

#include <utility>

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
    const unsigned char byte = static_cast<unsigned char>(c);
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

PressVerdict JudgePress(const PressOutcome& press) {
  if (!press.started)
    return Failed(L"could not start it (" + StartErrorText(press.startError) + L")");
  if (press.crashed) {
    return Failed(IsCrashStatus(press.crashStatus)
                      ? L"it crashed: " + StatusText(press.crashStatus)
                      : L"it ended by itself with status " + StatusText(press.crashStatus) +
                            L" before its window was closed");
  }
  if (!press.windowFound) return Failed(L"its window with the button did not come up");
  if (press.hung) return Failed(L"it stopped answering after the press");
  if (press.message && press.text != kFound && press.text != kTestInVMware) {
    return Failed(L"it showed a message of neither kind: " + Quoted(press.text));
  }
  if (!press.ended) return Failed(L"it did not end when its window was closed");
  if (press.exitCode != 0) {
    return Failed(L"it ended with status " + StatusText(press.exitCode) +
                  L" when its window was closed");
  }
  return {Judged::Passed,
          press.message ? L"showed " + Quoted(press.text) + L" captioned " + Quoted(press.caption)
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
  if (verdict.result != Judged::Passed) return verdict;
  if (reference.answered) {
    const wchar_t* expected = ExpectedMessageFor(IdentificationText(reference.data));
    if (!press.message) {
      return Failed(L"showed nothing, though drive 0 answered the direct SCSI pass-through with " +
                    AnswerShown(reference) + L", for which the text rule gives " +
                    Quoted(expected));
    }
    if (press.text != expected) {
      return Failed(L"showed " + Quoted(press.text) + L", where the text rule gives " +
                    Quoted(expected) + L" for what drive 0 answered, " + AnswerShown(reference));
    }
  }
  const wchar_t* byIdentity =
      identity.answered ? ExpectedMessageFor(AsInquiryText(identity)) : nullptr;
  if (byIdentity && press.message && press.text != byIdentity) {
    return Failed(L"showed " + Quoted(press.text) +
                  L", which contradicts the identity Windows' storage query reports (" +
                  Quoted(byIdentity) + L" by the text rule)");
  }
  if (!reference.answered) return {Judged::NotRun, DriveRefusal(reference) + L"; " + verdict.told};
  verdict.told += L", as the text rule gives for what drive 0 answered, " + AnswerShown(reference);
  return verdict;
}
