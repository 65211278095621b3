// The rules the kit judges a press by, the drive identity it reads from Windows' storage query,
// and its own reading of the drive's answer: under Wine the drive does not answer and the query
// is not answered, so only these cases show a contradiction, a silent press on a drive that
// answers, a crash or an odd descriptor being judged as the kit says.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/drive_identity.h"
#include "runner/reference_inquiry.h"
#include "runner/statuses.h"
#include "runner/verdict.h"
#include "tests/expected_messages.h"

namespace {

// The window the press's boxes are owned by.
const HWND kForm = reinterpret_cast<HWND>(0x1234);

SeenWindow Box(const wchar_t* text, const wchar_t* caption = L"Kelvorn", bool icon = false) {
  SeenWindow box;
  box.parts.className = L"#32770";
  box.parts.caption = caption;
  box.parts.texts = {text};
  box.parts.buttons = {{IDOK, SystemOkText()}};
  box.parts.icon = icon;
  box.parts.owner = kForm;
  return box;
}

PressOutcome ShownMessage(const wchar_t* text) {
  PressOutcome press;
  press.started = press.windowFound = press.ended = true;
  press.title = L"Kelvorn";
  press.form = kForm;
  if (text) press.windows.push_back(Box(text));
  return press;
}

// What a press that showed anything else is told after what it showed.
std::wstring Rule() {
  return L", where a press shows nothing or one message box of its own: the system's, owned by "
         L"its window, captioned \"Kelvorn\", saying one of its messages, with \"" +
         SystemOkText() + L"\" alone and no icon";
}

std::wstring Found() {
  return kFound;
}

CrashReport AccessViolation() {
  CrashReport crash;
  crash.code = EXCEPTION_ACCESS_VIOLATION;
  // The offset below is this address less a load base of 0x400000: 0x4015DC - 0x400000 = 0x15DC.
  // Where the module is known, the text tells module and offset instead of the address.
  crash.address = 0x4015DC;
  crash.module = L"Kelvorn.exe";
  crash.offset = 0x15DC;
  crash.accessKnown = true;
  // 1 is a write. The address written to is not set here, and the cases expect it told as
  // 0x00000000.
  crash.accessKind = 1;
  return crash;
}

DriveIdentity Told(const char* vendor, const char* product, const char* revision) {
  DriveIdentity identity;
  identity.answered = true;
  identity.vendor = vendor;
  identity.product = product;
  identity.revision = revision;
  return identity;
}

// A drive that answered the kit's own INQUIRY with this vendor, product and revision.
ReferenceAnswer Answered(const std::string& text) {
  ReferenceAnswer reference;
  reference.opened = reference.answered = reference.completed = true;
  // 36 is the 8 bytes before the text plus 8 for the vendor, 16 for the product and 4 for the
  // revision, the least that counts as an answer.
  reference.dataLength = 36;
  reference.data.assign(96, '\0');
  // Overwrites as many zeros as the text is long, so the answer stays 96 bytes and a zero follows
  // the text to end it.
  reference.data.replace(8, text.size(), text);
  return reference;
}

// A request the pass-through completed, with this SCSI status and this much data.
ReferenceAnswer Completed(unsigned scsiStatus, DWORD dataLength) {
  ReferenceAnswer reference = Answered("VMware  Virtual disk    1.0 ");
  // Only the status, the length and the judgement on them change, so the VMware text is still in
  // the data. A verdict drawn from the data without looking at answered would show up in the
  // cases.
  reference.scsiStatus = scsiStatus;
  reference.dataLength = dataLength;
  reference.answered = IsAStandardAnswer(scsiStatus, dataLength);
  return reference;
}

ReferenceAnswer Refused(DWORD error) {
  ReferenceAnswer reference;
  reference.opened = true;
  reference.error = error;
  return reference;
}

// One way to spoil a press that went right, with the exact words expected for it. The changes are
// lambdas that capture nothing, which lets them be plain function pointers.
struct Fault {
  const char* what;
  void (*spoil)(PressOutcome&);
  std::wstring told;
};

// Each in the order the kit judges: a press that went wrong in two ways is told by the first.
const Fault kFaults[] = {
    {"did not start",
     [](PressOutcome& p) {
       // windowFound and ended stay true from ShownMessage and must not matter: a program that did
       // not start is told by its start error alone.
       p.started = false;
       p.startError = ERROR_FILE_NOT_FOUND;
     },
     L"could not start it (error 2: the program is not there)"},
    {"needs elevation",
     [](PressOutcome& p) {
       p.started = false;
       p.startError = 740;
     },
     L"could not start it (error 740: it asks for administrator rights, which Windows grants a "
     L"program started this way only from an elevated run)"},
    {"a path Windows refuses",
     [](PressOutcome& p) {
       p.started = false;
       p.startError = ERROR_INVALID_NAME;
     },
     L"could not start it (error 123: Windows refuses the program's path: the kit's folder may "
     L"be too deep for Windows' path limit)"},
    {"crashed, and stopped answering before",
     [](PressOutcome& p) {
       // Both are set and the crash is told, since it is judged before the hang.
       p.crashed = p.hung = true;
       p.crash = AccessViolation();
     },
     L"it crashed: 0xC0000005 (access violation) at Kelvorn.exe+0x15DC, writing to 0x00000000"},
    {"a DLL it needs was not found, where it was not watched",
     [](PressOutcome& p) {
       p.crashed = true;
       // This process was not watched, so there is no crash record with an address, and the exit
       // status alone tells the crash.
       p.watched = p.windowFound = false;
       p.crashStatus = 0xC0000135;
     },
     L"it crashed: 0xC0000135 (a DLL it needs was not found)"},
    {"an entry point it imports was not found, where it was not watched",
     [](PressOutcome& p) {
       p.crashed = true;
       p.watched = p.windowFound = false;
       p.crashStatus = 0xC0000139;
     },
     L"it crashed: 0xC0000139 (an entry point it imports was not found)"},
    {"ended by itself before its window came up",
     [](PressOutcome& p) {
       // windowFound picks the end of the sentence: false gives "before its window came up", while
       // the next row leaves it true and gets "before its window was closed".
       p.endedEarly = true;
       p.windowFound = false;
       p.earlyStatus = 1;
     },
     L"it ended by itself with status 0x00000001 before its window came up"},
    {"ended by itself after the press",
     [](PressOutcome& p) {
       p.endedEarly = true;
       p.earlyStatus = 1;
     },
     L"it ended by itself with status 0x00000001 before its window was closed"},
    {"no window",
     [](PressOutcome& p) {
       p.windowFound = false;
       p.ranOut = L"30 s (the window wait)";
     },
     L"its window with its button (control 1, \"Check VM\") did not come up within 30 s (the "
     L"window wait)"},
    {"hung, with a message of neither kind",
     [](PressOutcome& p) {
       // The press both hung and showed a wrong message; the hang is judged first, so the message
       // goes unmentioned.
       p.hung = true;
       p.windows = {Box(L"Error")};
       p.ranOut = L"60 s (the answering-again wait)";
     },
     L"it did not come back from the press and stopped answering within 60 s (the "
     L"answering-again wait)"},
    {"hung before it took the click",
     [](PressOutcome& p) {
       p.hung = true;
       p.clickTaken = false;
       p.ranOut = L"60 s (the answering-again wait)";
     },
     L"it stopped answering before it took the click on its button, within 60 s (the "
     L"answering-again wait)"},
    {"a message not its own, and no end",
     [](PressOutcome& p) {
       // The wrong box is judged before the missing end, so the text says nothing of the program
       // staying.
       p.windows = {Box(L"Error")};
       p.ended = false;
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"Error\" with no icon (it says "
     L"\"Error\")" +
         Rule()},
    {"the right box, whose OK was disabled while it showed",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       SeenWindow& box = p.windows[0];
       box.changed = box.readLast = true;
       box.changedTo = box.last = box.parts;
       box.changedTo.okTakesInput = box.last.okTakesInput = false;
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon (while it showed, its OK was disabled, where a message stays as it "
         L"came up; when it was dismissed, its OK is disabled)" +
         Rule()},
    {"the right box, moved out of sight only once it was read last",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].readLast = true;
       p.windows[0].last = p.windows[0].parts;
       p.windows[0].last.withinWorkArea = false;
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon (when it was dismissed, it lies outside the work area of every "
         L"monitor, where its user cannot see it all)" +
         Rule()},
    {"a second box after the right one",
     [](PressOutcome& p) {
       // The first box alone would pass. A second window is a fault whatever the first one said,
       // and both are told in the order they are held.
       p.windows = {Box(kFound), Box(L"Error", L"Error")};
     },
     L"it showed 2 windows: a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon; a message box captioned \"Error\" saying \"Error\" with no icon" +
         Rule()},
    {"the right text captioned otherwise",
     [](PressOutcome& p) { p.windows = {Box(kFound, L"Error")}; },
     L"it showed a message box captioned \"Error\" saying \"" + Found() +
         L"\" with no icon (it is captioned \"Error\")" + Rule()},
    {"the right box with an icon",
     [](PressOutcome& p) { p.windows = {Box(kFound, L"Kelvorn", true)}; },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with an icon (it shows an icon)" + Rule()},
    {"the right box with OK and Cancel",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].parts.buttons.push_back({IDCANCEL, L"Cancel"});
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon, the buttons \"" + SystemOkText() +
         L"\", \"Cancel\" (it has the buttons \"" + SystemOkText() + L"\", \"Cancel\", not \"" +
         SystemOkText() + L"\" alone)" + Rule()},
    {"the right box with its one button named otherwise",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].parts.buttons[0].text = L"Close";
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon (it has the buttons \"Close\", not \"" + SystemOkText() + L"\" alone)" +
         Rule()},
    {"a dialog of its own with a second text and a second control",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].parts.texts.push_back(L"Error 5");
       p.windows[0].parts.others = {L"Edit"};
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\", \"Error 5\" with no icon (it says \"" + Found() +
         L"\", \"Error 5\"; it shows a control of class \"Edit\")" + Rule()},
    {"the right box owned by no window",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].parts.owner = nullptr;
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon (it is owned by no window, so its window takes input under it)" +
         Rule()},
    {"the right box over a window that still takes input",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].parts.ownerTakesInput = true;
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon (its window takes input while it shows)" + Rule()},
    {"a box that came and went",
     [](PressOutcome& p) {
       SeenWindow gone;
       gone.cameAndWent = true;
       gone.parts.className = L"#32770";
       p.windows = {gone};
     },
     L"it showed a window of class \"#32770\" that came and went before it could be read (it "
     L"came and went before it could be read)" +
         Rule()},
    {"the right box, gone by itself before a user could have read it",
     [](PressOutcome& p) {
       p.windows = {Box(kFound)};
       p.windows[0].wentByItself = true;
     },
     L"it showed a message box captioned \"Kelvorn\" saying \"" + Found() +
         L"\" with no icon, which went by itself before a user could have read it (where the "
         L"program's message stays until its user dismisses it)" +
         Rule()},
    {"a window that is no message box",
     [](PressOutcome& p) {
       SeenWindow other;
       other.parts.className = L"Notepad";
       other.parts.caption = L"Untitled";
       other.parts.owner = kForm;
       p.windows = {other};
     },
     L"it showed a window of class \"Notepad\" captioned \"Untitled\" (it is a window of class "
     L"\"Notepad\", not the system's message box; it is captioned \"Untitled\"; it says nothing; "
     L"it has no button)" +
         Rule()},
    {"a program it started and left running",
     [](PressOutcome& p) {
       p.processes = {{4242, L"Kelvorn.exe", true}};
     },
     L"it started \"Kelvorn.exe\" (process 4242), which it left running, where a press starts no "
     L"program"},
    {"one in its job that ended and one started away from it",
     [](PressOutcome& p) {
       p.processes = {{4242, L"cmd.exe", false, false}, {4244, L"Kelvorn.exe", true, true}};
     },
     L"it started \"cmd.exe\" (process 4242); \"Kelvorn.exe\" (process 4244, started away from "
     L"its job), which it left running, where a press starts no program"},
    {"what it showed did not go",
     [](PressOutcome& p) {
       p.lingered = true;
       p.ranOut = L"10 s (the dismissal wait)";
     },
     L"what it showed did not go within 10 s (the dismissal wait)"},
    {"stayed after the close",
     [](PressOutcome& p) {
       p.ended = false;
       p.ranOut = L"15 s (the close wait)";
     },
     L"it did not end within 15 s (the close wait) when its window was closed"},
    {"a status other than 0 after the close", [](PressOutcome& p) { p.exitCode = 3; },
     L"it ended with status 0x00000003 when its window was closed"},
};

// Judges each row three times: by JudgePress alone, then by JudgeRealDrivePress with a drive that
// answers and with one that refuses. The result and the words must be the same each time.
TEST(KitPress, TellsEachWayAProgramCanGoWrongByTheFirst) {
  for (const Fault& fault : kFaults) {
    PressOutcome press = ShownMessage(kFound);
    fault.spoil(press);
    const PressVerdict verdict = JudgePress(press);
    EXPECT_EQ(verdict.result, Judged::Failed) << fault.what;
    EXPECT_EQ(verdict.told, fault.told) << fault.what;
    // A fault in the press is a fault whatever the drive answered, or if it answered at all.
    for (const ReferenceAnswer& reference :
         {Answered("VMware  Virtual disk    1.0 "), Refused(ERROR_NOT_SUPPORTED)}) {
      // The identity agrees with the VMware answer and with the message kFound, so a failure here
      // can come only from the press.
      const PressVerdict onTheDrive =
          JudgeRealDrivePress(press, reference, Told("VMware", "Virtual disk", "1.0"));
      EXPECT_EQ(onTheDrive.result, Judged::Failed) << fault.what;
      EXPECT_EQ(onTheDrive.told, fault.told) << fault.what;
    }
  }
}

TEST(KitPress, PassesEitherMessageOrNoneWhenNothingElseIsKnown) {
  const PressVerdict found = JudgePress(ShownMessage(kFound));
  EXPECT_EQ(found.result, Judged::Passed);
  EXPECT_EQ(found.told, std::wstring(L"showed \"") + kFound + L"\" captioned \"Kelvorn\"");
  EXPECT_EQ(JudgePress(ShownMessage(kTestInVMware)).result, Judged::Passed);
  const PressVerdict none = JudgePress(ShownMessage(nullptr));
  EXPECT_EQ(none.result, Judged::Passed);
  EXPECT_EQ(none.told, L"showed no message");
  // Read again just before it was dismissed, and the same as it came up.
  PressOutcome readTwice = ShownMessage(kTestInVMware);
  readTwice.windows[0].readLast = true;
  readTwice.windows[0].last = readTwice.windows[0].parts;
  EXPECT_EQ(JudgePress(readTwice).result, Judged::Passed);
}

TEST(KitPress, NamesWhatACrashMetAndWhere) {
  CrashReport read = AccessViolation();
  // 0 is a read, 1 a write and 8 an attempt to run code, the values Windows puts in an access
  // violation's record.
  read.accessKind = 0;
  read.accessAddress = 0x10;
  CrashReport run = AccessViolation();
  run.accessKind = 8;
  run.accessAddress = 0xDEAD0000;
  CrashReport nowhere;
  nowhere.code = EXCEPTION_ILLEGAL_INSTRUCTION;
  // No module is set, so the text falls back to the bare address, padded to the width of a
  // pointer: 4 zeros before 1234 in a 32-bit build, 12 in a 64-bit one.
  nowhere.address = 0x1234;
  const struct {
    CrashReport crash;
    std::wstring told;
  } cases[] = {
      {AccessViolation(),
       L"0xC0000005 (access violation) at Kelvorn.exe+0x15DC, writing to 0x00000000"},
      {read, L"0xC0000005 (access violation) at Kelvorn.exe+0x15DC, reading from 0x00000010"},
      {run, L"0xC0000005 (access violation) at Kelvorn.exe+0x15DC, running code at 0xDEAD0000"},
      {nowhere, std::wstring(L"0xC000001D (illegal instruction) at 0x") +
                    std::wstring(sizeof(void*) * 2 - 4, L'0') + L"1234"},
  };
  for (const auto& c : cases) EXPECT_EQ(CrashText(c.crash), c.told);
  // What a sound program never raises counts even where a handler takes it; what programs raise
  // and handle by design does not.
  for (const DWORD code :
       {0xC0000005u, 0xC000001Du, 0xC0000094u, 0xC00000FDu, 0xC0000374u, 0xC0000409u}) {
    EXPECT_TRUE(IsCrashKind(code)) << std::hex << code;
  }
  // The top two bits do not decide: 0xE06D7363 has both set, as 0xC0000005 does, yet is not
  // counted as a crash.
  for (const DWORD code : {0x80000003u, 0x4000001Fu, 0x40010006u, 0x406D1388u, 0xE06D7363u,
                           0x20474343u, 0x80000004u}) {
    EXPECT_FALSE(IsCrashKind(code)) << std::hex << code;
  }
}

TEST(KitPress, CountsAsACrashWhatTheProgramsOwnCodeMetOrWhatNothingHandled) {
  const struct {
    DWORD code;
    bool firstChance;
    bool own;
    bool crash;
  } cases[] = {
      // An access violation in the program's own code, whatever handles it.
      {EXCEPTION_ACCESS_VIOLATION, true, true, true},
      {EXCEPTION_STACK_OVERFLOW, true, true, true},
      // One a system DLL raises and handles itself (IsBadReadPtr, security software's hooks).
      {EXCEPTION_ACCESS_VIOLATION, true, false, false},
      // ... unless nothing handles it.
      {EXCEPTION_ACCESS_VIOLATION, false, false, true},
      // What programs raise and handle by design, wherever; unhandled, it ends the program.
      {0xE06D7363u, true, true, false},
      {0xE06D7363u, false, true, true},
      {EXCEPTION_BREAKPOINT, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountsAsACrash(c.code, c.firstChance, c.own), c.crash)
        << std::hex << c.code << (c.firstChance ? " first" : " second") << " chance"
        << (c.own ? " in its own code" : " elsewhere");
  }
}

TEST(KitPress, HoldsBothPressesOfAProgramTellingACrashFirst) {
  PressOutcome crashed = ShownMessage(nullptr);
  crashed.crashed = true;
  crashed.crash = AccessViolation();
  PressOutcome secondBox = ShownMessage(kFound);
  secondBox.windows.push_back(Box(L"Error", L"Error"));
  const PressOutcome sound = ShownMessage(kFound);
  const std::wstring crashText =
      L"it crashed: 0xC0000005 (access violation) at Kelvorn.exe+0x15DC, writing to 0x00000000";
  const std::wstring boxes = JudgePress(secondBox).told;
  const struct {
    const char* what;
    PressOutcome asAUser, watched;
    Judged result;
    std::wstring told;
  } cases[] = {
      {"both sound", sound, sound, Judged::Passed,
       L"showed \"" + Found() + L"\" captioned \"Kelvorn\""},
      {"a crash under the debugger, whose press the user saw go well", sound, crashed,
       Judged::Failed, crashText},
      {"a crash under the debugger, and a second box for the user", secondBox, crashed,
       Judged::Failed, crashText},
      {"a box only a user sees", secondBox, sound, Judged::Failed, L"as a user runs it: " + boxes},
      {"a box only the debugger's press shows", sound, secondBox, Judged::Failed,
       L"under the kit's debugger: " + boxes},
  };
  for (const auto& c : cases) {
    const PressVerdict verdict = JudgePresses(Presses{c.asAUser, c.watched}, JudgePress);
    EXPECT_EQ(verdict.result, c.result) << c.what;
    EXPECT_EQ(verdict.told, c.told) << c.what;
  }
}

// The title is the file name after the last backslash, cut at its first dot, with the first letter
// kept and the rest lowered: KELVORN.EXE gives Kelvorn and my.tool.exe gives my. The dot in the
// folder kit.v1 cuts nothing, and a name with no dot is taken whole.
TEST(KitPress, TakesTheTitleItsMessagesAreCaptionedWith) {
  const struct {
    const wchar_t* program;
    const wchar_t* title;
  } cases[] = {{L"C:\\Kelvorn-kit\\Kelvorn.exe", L"Kelvorn"},
               {L"C:\\Kelvorn-kit\\win64\\KELVORN.EXE", L"Kelvorn"},
               {L"C:\\kit.v1\\my.tool.exe", L"my"},
               {L"D:\\Downloads\\KelvornSetup", L"Kelvornsetup"}};
  for (const auto& c : cases) EXPECT_EQ(DefaultTitle(c.program), c.title) << c.title;
}

// Where the drive answered, the message must fit that answer and the identity must not contradict
// it. Where it did not, the press cannot pass: it is NotRun, or Failed if the identity contradicts
// the message shown. An empty DriveIdentity contradicts nothing.
TEST(KitRealDrive, HoldsThePressToWhatTheDriveAnsweredTheKit) {
  struct Case {
    const char* what;
    ReferenceAnswer reference;
    DriveIdentity identity;
    const wchar_t* shown;  // nullptr: no message came up
    Judged result;
    const wchar_t* told;  // what the verdict must say, in part
  };
  const ReferenceAnswer vmware = Answered("VMware  Virtual disk    1.0 ");
  const ReferenceAnswer samsung = Answered("ATA     Samsung SSD 870 2B6Q");
  const DriveIdentity vmwareTold = Told("VMware", "Virtual disk", "1.0");
  // The product is longer than in the samsung answer, the revision differs and the vendor is
  // empty, yet the row pairing the two passes: they need not match letter for letter.
  const DriveIdentity samsungTold = Told("", "Samsung SSD 870 EVO 1TB", "SVT0");
  const Case cases[] = {
      {"VMware's disk, the VMware message", vmware, vmwareTold, kFound, Judged::Passed,
       L"as the text rule gives for what drive 0 answered, \"VMware  Virtual disk    1.0 \""},
      {"VMware's disk, the other message", vmware, vmwareTold, kTestInVMware, Judged::Failed,
       L"where the text rule gives"},
      {"VMware's disk, nothing shown", vmware, vmwareTold, nullptr, Judged::Failed,
       L"showed nothing, though drive 0 answered the direct SCSI pass-through with \"VMware  "
       L"Virtual disk    1.0 \""},
      {"VMware's disk, nothing shown, no identity", vmware, DriveIdentity{}, nullptr,
       Judged::Failed, L"showed nothing"},
      {"another disk, the other message", samsung, samsungTold, kTestInVMware, Judged::Passed,
       L"as the text rule gives"},
      {"another disk, the VMware message", samsung, DriveIdentity{}, kFound, Judged::Failed,
       L"where the text rule gives"},
      {"an answer the storage query contradicts", vmware, samsungTold, kFound, Judged::Failed,
       L"contradicts the identity Windows' storage query reports"},
      // Where the kit's own request gets no answer, no message can be judged by the drive.
      {"no answer, nothing shown", Refused(ERROR_NOT_SUPPORTED), DriveIdentity{}, nullptr,
       Judged::NotRun, L"drive 0 does not answer the direct SCSI pass-through (error 50)"},
      {"no answer, a message", Refused(ERROR_NOT_SUPPORTED), DriveIdentity{}, kFound,
       Judged::NotRun, L"drive 0 does not answer"},
      {"no answer, a message the storage query contradicts", Refused(ERROR_NOT_SUPPORTED),
       samsungTold, kFound, Judged::Failed,
       L"contradicts the identity Windows' storage query reports"},
      {"drive 0 did not open", ReferenceAnswer{false, false, ERROR_FILE_NOT_FOUND, 0, {}},
       DriveIdentity{}, nullptr, Judged::NotRun,
       L"drive 0 does not open for the direct SCSI pass-through (error 2)"},
      {"a request completed with CHECK CONDITION", Completed(0x02, 0), DriveIdentity{}, nullptr,
       Judged::NotRun,
       L"drive 0 does not answer the direct SCSI pass-through with standard INQUIRY data (SCSI "
       L"status 0x02, 0 bytes of the 36 it needs at least)"},
      {"a request completed GOOD with too little data", Completed(0x00, 8), DriveIdentity{},
       kTestInVMware, Judged::NotRun, L"(SCSI status 0x00 GOOD, 8 bytes of the 36"},
  };
  for (const Case& c : cases) {
    const PressVerdict verdict =
        JudgeRealDrivePress(ShownMessage(c.shown), c.reference, c.identity);
    EXPECT_EQ(verdict.result, c.result) << c.what;
    // Only a part is looked for, so the rest of the sentence may change without breaking the row.
    EXPECT_NE(verdict.told.find(c.told), std::wstring::npos) << c.what << ": " << verdict.told;
  }
}

// Both conditions are needed: with status 0x00, 36 bytes are an answer and 35 are not, while 96
// bytes with status 0x02 are not one either.
TEST(KitRealDrive, CountsOnlyGoodStatusWithTheStandardDataAsAnAnswer) {
  const struct {
    unsigned status;
    DWORD length;
    bool answer;
  } cases[] = {{0x00, 36, true},  {0x00, 96, true},  {0x00, 35, false}, {0x00, 0, false},
               {0x02, 96, false}, {0x08, 36, false}, {0x18, 36, false}, {0x28, 96, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsAStandardAnswer(c.status, c.length), c.answer)
        << "status " << c.status << ", " << c.length << " bytes";
  }
}

TEST(KitRealDrive, ReadsTheAnswerAsTheTextRuleDoes) {
  // From byte 8 to the first zero byte, within the first 64 bytes.
  EXPECT_EQ(IdentificationText(Answered("VMware  Virtual disk    1.0 ").data),
            "VMware  Virtual disk    1.0 ");
  EXPECT_EQ(IdentificationText(Answered("").data), "");
  std::string longAnswer(96, 'x');
  // With no zero byte the text stops at byte 64: 64 - 8 = 56 characters.
  EXPECT_EQ(IdentificationText(longAnswer), std::string(56, 'x'));
  // An answer shorter than 64 bytes stops at its own end: 20 - 8 = 12 characters.
  EXPECT_EQ(IdentificationText(std::string(20, 'y')), std::string(12, 'y'));
  // Either word in any case of A to Z, across the fields; no other letter is folded.
  EXPECT_TRUE(NamesAVirtualDisk("Msft    Virtual Disk    1.0 "));
  EXPECT_TRUE(NamesAVirtualDisk("QEMU    VMWARE"));
  // The vendor field is 8 characters, so VM closes it and ware opens the product. The word is
  // found only because the fields are searched as one text.
  EXPECT_TRUE(
      NamesAVirtualDisk("ACME  VM"
                        "ware disk"));
  EXPECT_FALSE(NamesAVirtualDisk("QEMU    QEMU HARDDISK   2.5+"));
  EXPECT_FALSE(NamesAVirtualDisk("VMW\xC3\x84RE"));
  EXPECT_FALSE(NamesAVirtualDisk(""));
  // An ATA disk: no vendor, and the model beyond 16 characters is not in what the program reads.
  EXPECT_STREQ(ExpectedMessageFor(AsInquiryText(Told("", "VMware Virtual SATA Hard Drive", "1"))),
               kFound);
  // The first 16 characters are "WDC WD10EZEX-08W", so the word virtual is cut off and the other
  // message is expected.
  EXPECT_STREQ(ExpectedMessageFor(AsInquiryText(Told("", "WDC WD10EZEX-08WN4A0 virtual", "1"))),
               kTestInVMware);
  // The fields are cut or padded to 8, 16 and 4 characters: "VMware, Inc." loses its last four and
  // "1.0" gains a space.
  EXPECT_EQ(AsInquiryText(Told("VMware, Inc.", "VMware Virtual S", "1.0")),
            "VMware, VMware Virtual S1.0 ");
  // Empty fields keep their width: 8 + 16 + 4 = 28 spaces.
  EXPECT_EQ(AsInquiryText(DriveIdentity{}), std::string(28, ' '));
}

TEST(KitStatuses, AreToldInHexadecimalWithTheirNames) {
  EXPECT_EQ(StatusText(0), L"0x00000000");
  EXPECT_EQ(StatusText(2147483904u), L"0x80000100");
  EXPECT_EQ(StatusText(0xC0000005), L"0xC0000005 (access violation)");
  EXPECT_EQ(StatusText(0xC0000409), L"0xC0000409 (stack buffer overrun, or a fail-fast exit)");
  EXPECT_TRUE(IsCrashStatus(0xC0000005));
  EXPECT_TRUE(IsCrashStatus(0xC0000135));
  EXPECT_FALSE(IsCrashStatus(0));
  EXPECT_FALSE(IsCrashStatus(1));
  EXPECT_FALSE(IsCrashStatus(0x80000100));
  EXPECT_EQ(StartErrorText(4242), L"error 4242");
  EXPECT_EQ(FileErrorText(4242), L"error 4242");
  EXPECT_EQ(FileErrorText(ERROR_SHARING_VIOLATION),
            L"error 32: another program has the file open: another run of the kit from the same "
            L"folder, or an antivirus program scanning it");
}

// A descriptor as the storage query returns it: the header, then the strings at the offsets.
std::vector<BYTE> Descriptor(DWORD vendorAt, DWORD productAt, DWORD revisionAt,
                             const std::string& strings) {
  STORAGE_DEVICE_DESCRIPTOR header = {};
  header.Version = header.Size = static_cast<DWORD>(sizeof header + strings.size());
  // The offsets count from the start of the descriptor, not of the strings, so a caller adds the
  // header's size to a position within strings.
  header.VendorIdOffset = vendorAt;
  header.ProductIdOffset = productAt;
  header.ProductRevisionOffset = revisionAt;
  std::vector<BYTE> answer(sizeof header + strings.size());
  memcpy(answer.data(), &header, sizeof header);
  memcpy(answer.data() + sizeof header, strings.data(), strings.size());
  return answer;
}

TEST(KitDriveIdentity, TakesEachFieldFromItsOffsetWithinWhatWasReturned) {
  const DWORD at = sizeof(STORAGE_DEVICE_DESCRIPTOR);
  // The length is given because the text holds zero bytes, at which the string would otherwise
  // end: 9 + 17 + 5 = 31. The literal is split after a zero so that the 1 of "1.0" is not read as
  // part of the escape.
  const std::string padded(
      "VMware  \0Virtual disk    \0"
      "1.0 \0",
      31);
  // The vendor takes 9 bytes with its zero and the product 17, so the fields start 0, 9 and 26
  // bytes past the header. The padding spaces are trimmed from what comes back.
  DriveIdentity identity = IdentityFromDescriptor(Descriptor(at, at + 9, at + 26, padded));
  EXPECT_TRUE(identity.answered);
  EXPECT_EQ(identity.vendor, "VMware");
  EXPECT_EQ(identity.product, "Virtual disk");
  EXPECT_EQ(identity.revision, "1.0");

  // No vendor (offset 0), a revision past the end, and a product not terminated before the end
  // of what was returned: read up to that end and no further.
  identity = IdentityFromDescriptor(Descriptor(0, at, at + 1000, " Samsung SSD"));
  EXPECT_TRUE(identity.answered);
  EXPECT_EQ(identity.vendor, "");
  EXPECT_EQ(identity.product, "Samsung SSD");
  EXPECT_EQ(identity.revision, "");

  // Fewer bytes than the header: nothing is told.
  std::vector<BYTE> cut = Descriptor(at, at, at, "VMware");
  // One byte short of the header. The offsets are still inside what is left, but an incomplete
  // header must not be used at all.
  cut.resize(at - 1);
  EXPECT_FALSE(IdentityFromDescriptor(cut).answered);
  EXPECT_FALSE(IdentityFromDescriptor({}).answered);
}

}  // namespace
