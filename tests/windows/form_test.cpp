// TForm1 made from the description stored with the program, and the binding of descriptions
// to a form: what binds, and what stops start-up with a message naming the line and the fault.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "check/disk_check.h"
#include "fake_drive.h"
#include "dialog_watch.h"
#include "laid_out.h"
#include "window_menu.h"
#include "ui/Unit1.h"
#include "vcl/application.h"

namespace {

// Carried through EnumThreadWindows as its LPARAM: the name goes in and the count comes out.
struct ClassCount {
  const wchar_t* name;
  int found;
};

BOOL CALLBACK CountClass(HWND window, LPARAM lParam) {
  auto* count = reinterpret_cast<ClassCount*>(lParam);
  wchar_t name[64];
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, count->name) == 0) ++count->found;
  // TRUE keeps the enumeration going; FALSE would end it at the first window.
  return TRUE;
}

// Sees hidden windows as well as visible ones, but no child windows. Tests compare the count
// before and after a failed load to find a window left behind.
int TopLevelWindowsOfClass(const wchar_t* className) {
  ClassCount count{className, 0};
  EnumThreadWindows(GetCurrentThreadId(), CountClass, reinterpret_cast<LPARAM>(&count));
  return count.found;
}

// The fake drive and DriveHandle are global and outlive a test, so each test begins by clearing
// what the last one left in them.
class StoredForm : public testing::Test {
 protected:
  void SetUp() override {
    FakeDrive::Get().Reset();
    ReleaseDriveHandle();
  }
};

TEST_F(StoredForm, TakesTheDescribedSizesOnTheScreenItWasLaidOutFor) {
  // The sizes and the font height expected below are pixels at 96 DPI and would not hold at
  // another scaling.
  KELVORN_SKIP_UNLESS_96_DPI();
  ExpectTheFontTheFormWasLaidOutWith();
  TForm1 form;
  DfmError error;
  ASSERT_TRUE(form.Load(error)) << "line " << error.line << ": " << error.message;
  EXPECT_EQ(form.ClientWidth(), 326);
  EXPECT_EQ(form.ClientHeight(), 109);
  ASSERT_NE(form.BitBtn1, nullptr);
  const auto handle =
      reinterpret_cast<HFONT>(SendMessageW(form.BitBtn1->Handle(), WM_GETFONT, 0, 0));
  LOGFONTW font = {};
  ASSERT_NE(handle, nullptr);
  GetObjectW(handle, sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -16);
}

// The steps build on each other: the click opens the drive, and the close at the end must release
// that same handle.
TEST_F(StoredForm, BuildsTForm1WithItsBoundButtonAndHandlers) {
  TForm1 form;
  DfmError error;
  ASSERT_TRUE(form.Load(error)) << "line " << error.line << ": " << error.message;
  ASSERT_NE(form.Handle(), nullptr);
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.BorderStyle(), TBorderStyle::bsDialog);
  wchar_t caption[64];
  GetWindowTextW(form.Handle(), caption, 64);
  EXPECT_STREQ(caption, L" Kelvorn 2010-04-01");

  ASSERT_NE(form.BitBtn1, nullptr);
  EXPECT_EQ(form.BitBtn1->Name(), "BitBtn1");
  ASSERT_NE(form.BitBtn1->Handle(), nullptr);
  // The button has to be a child of the form's window, because its click notification goes to its
  // parent.
  EXPECT_EQ(GetParent(form.BitBtn1->Handle()), form.Handle());
  LOGFONTW font = {};
  const auto handle =
      reinterpret_cast<HFONT>(SendMessageW(form.BitBtn1->Handle(), WM_GETFONT, 0, 0));
  ASSERT_NE(handle, nullptr);
  GetObjectW(handle, sizeof font, &font);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_NE(SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(form.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
  // A fixed dialog frame's window menu offers Move and Close alone: no Restore, Size, Minimize
  // or Maximize, not even greyed.
  EXPECT_EQ(WindowMenuCommands(form.Handle()), FixedSizeWindowMenu());

  // While the form is disabled, as under a modal box, a click that still reaches the button
  // starts nothing.
  EnableWindow(form.Handle(), FALSE);
  // BM_CLICK makes the button act as if it were pressed and notify its parent. No recorded open
  // shows that the check never began.
  SendMessageW(form.BitBtn1->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(FakeDrive::Get().opens.empty());
  // Without this the click below would be ignored just like the one above.
  EnableWindow(form.Handle(), TRUE);

  // The button's notification reaches BitBtn1Click, which runs the check.
  FakeDrive::Get().answer = FakeDrive::InquiryData("VMware  Virtual disk    1.0 ");
  SendMessageW(form.BitBtn1->Handle(), BM_CLICK, 0, 0);
  // Comparing whole vectors also proves that the message was shown just once and that no other
  // came with it.
  EXPECT_EQ(FakeDrive::Get().shown, std::vector<std::string>{SVMwareFound});

  // Closing runs FormClose, which releases the drive. This form is not the application's main
  // form, so the proposed action only hides it.
  ShowWindow(form.Handle(), SW_SHOW);
  // Saved first, because closing sets DriveHandle to null and the test must still know which
  // handle was to be closed.
  const HANDLE opened = DriveHandle;
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  // One entry, equal to the saved handle: the drive is closed exactly once.
  EXPECT_EQ(FakeDrive::Get().closes, std::vector<HANDLE>{opened});
  EXPECT_EQ(DriveHandle, nullptr);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

const char kGood[] = R"(object Form1: TForm1
  Left = 10
  Top = 20
  BorderStyle = bsDialog
  Caption = 'x'
  ClientHeight = 50
  ClientWidth = 60
  OnClose = FormClose
  object BitBtn1: TBitBtn
    Left = 1
    Top = 2
    Width = 30
    Height = 20
    Caption = 'Go'
    OnClick = BitBtn1Click
  end
end
)";

// Keywords, property names, enum and set values, method names and the bound member are all spelt
// in another case than the code's.
TEST(FormBinding, NamesAndValuesBindWhateverTheirLetterCase) {
  TForm1 form;
  DfmError error;
  ASSERT_TRUE(
      form.LoadFromText("OBJECT form1: tform1\n left = 5\n CLIENTWIDTH = 40\n"
                        " bordersTyle = BSDIALOG\n onclose = formclose\n"
                        " object bitbtn1: tbitbtn\n onCLICK = bitbtn1click\n"
                        " font.style = [FSBOLD]\n end\nend",
                        error))
      << error.message;
  EXPECT_EQ(form.Left(), 5);
  EXPECT_EQ(form.ClientWidth(), 40);
  ASSERT_NE(form.BitBtn1, nullptr);
  EXPECT_EQ(form.BitBtn1->Font().Style(), fsBold);
  // ParentFont is not described here; giving the button a font property of its own is what turns
  // it off.
  EXPECT_FALSE(form.BitBtn1->ParentFont());
}

struct FaultCase {
  // Only the first occurrence is replaced, so the indentation counts: four spaces before `Top = 2`
  // pass over the form's `  Top = 20` and reach the button's line.
  std::string from;  // a line of kGood ...
  std::string to;    // ... replaced by this
  int line;
  const char* fault;
};

class FormBindingFault : public testing::TestWithParam<FaultCase> {};

TEST_P(FormBindingFault, StopsWithTheLineAndTheFaultAndLeavesNoWindow) {
  std::string text = kGood;
  const size_t at = text.find(GetParam().from);
  // Guards the table: a case whose text no longer occurs in kGood fails here by itself.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, GetParam().from.size(), GetParam().to);

  // Counted before the form exists, so that windows of other forms do not disturb the comparison.
  const int windowsBefore = TopLevelWindowsOfClass(L"TForm1");
  TForm1 form;
  DfmError error;
  ASSERT_FALSE(form.LoadFromText(text, error)) << text;
  EXPECT_EQ(error.line, GetParam().line) << error.message;
  EXPECT_NE(std::string(error.message).find(GetParam().fault), std::string::npos)
      << "message: " << error.message;
  EXPECT_EQ(form.Handle(), nullptr);
  EXPECT_EQ(form.BitBtn1, nullptr) << "a half-bound field";
  EXPECT_EQ(TopLevelWindowsOfClass(L"TForm1"), windowsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FormBindingFault,
    testing::Values(
        FaultCase{"object Form1: TForm1", "object Form1: TForm2", 1, "of TForm2, not of TForm1"},
        FaultCase{"  Top = 20", "  Topp = 20", 3, "unknown property Topp of TForm1"},
        FaultCase{"    Top = 2", "    Tag = 2", 11, "unknown property Tag of TBitBtn"},
        FaultCase{"  Top = 20", "  Width = 20", 3, "unknown property Width of TForm1"},
        FaultCase{"bsDialog", "bsRound", 4, "unknown value bsRound for BorderStyle"},
        FaultCase{"  Top = 20", "  Top = 'twenty'", 3, "Top expects a number"},
        FaultCase{"  Top = 20", "  Top = 40000", 3, "Top is out of range"},
        FaultCase{"'x'", "x", 5, "Caption expects a string"},
        FaultCase{"  Top = 20", "  Font.Style = [fsHeavy]", 3,
                  "unknown value fsHeavy in Font.Style"},
        FaultCase{"  Top = 20", "  Font.Size = 8", 3, "unknown property Font.Size of TForm1"},
        FaultCase{"    OnClick = BitBtn1Click", "    OnClick = Button1Click", 15,
                  "unknown method Button1Click for OnClick"},
        FaultCase{"    OnClick = BitBtn1Click", "    OnClick = FormClose", 15,
                  "method FormClose does not fit OnClick"},
        FaultCase{"object BitBtn1: TBitBtn", "object BitBtn1: TButton", 9, "unknown class TButton"},
        FaultCase{"object BitBtn1: TBitBtn", "object BitBtn2: TBitBtn", 9,
                  "unknown member BitBtn2 of TForm1"},
        FaultCase{"  end\nend", "  end\n  object BitBtn1: TBitBtn\n  end\nend", 17,
                  "BitBtn1 is described twice"},
        FaultCase{"    OnClick = BitBtn1Click\n",
                  "    OnClick = BitBtn1Click\n    object X: TBitBtn\n    end\n", 16,
                  "TBitBtn cannot hold other objects"},
        FaultCase{"  Caption = 'x'", "  Caption = 'x", 5, "closing quote"}));

// Windows refusing to make a window of one class, as a CBT hook's veto or a full desktop heap
// makes CreateWindowExW fail: the load fails and says so, and leaves no window or bound field.
class RefusedClass {
 public:
  explicit RefusedClass(const wchar_t* className) {
    refused_ = className;
    hook_ = SetWindowsHookExW(WH_CBT, Veto, nullptr, GetCurrentThreadId());
  }
  ~RefusedClass() {
    if (hook_) UnhookWindowsHookEx(hook_);
    refused_ = nullptr;
  }
  RefusedClass(const RefusedClass&) = delete;
  RefusedClass& operator=(const RefusedClass&) = delete;
  bool Set() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK Veto(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && refused_) {
      const auto* created = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
      LPCWSTR className = created->lpcs->lpszClass;
      if (!IS_INTRESOURCE(className)) {
        // The common controls' classes may come by their versioned names ("6.0...!Button").
        for (LPCWSTR at = className; *at; ++at) {
          if (*at == L'!') className = at + 1;
        }
        if (lstrcmpiW(className, refused_) == 0) return 1;
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline const wchar_t* refused_ = nullptr;
  HHOOK hook_ = nullptr;
};

class RefusedWindow : public testing::TestWithParam<const wchar_t*> {};

TEST_P(RefusedWindow, FailsTheLoadAndSaysSoLeavingNoWindow) {
  const int windowsBefore = TopLevelWindowsOfClass(L"TForm1");
  RefusedClass refused(GetParam());
  ASSERT_TRUE(refused.Set());
  TForm1 form;
  DfmError error;
  ASSERT_FALSE(form.LoadFromText(kGood, error)) << "the load passed with no window made";
  EXPECT_EQ(error.line, 0);
  EXPECT_STREQ(error.message, "the platform refused to create the window of TForm1");
  EXPECT_EQ(form.Handle(), nullptr);
  EXPECT_EQ(form.BitBtn1, nullptr) << "a half-bound field";
  EXPECT_EQ(TopLevelWindowsOfClass(L"TForm1"), windowsBefore);
}

// The form's own window, and its button's.
INSTANTIATE_TEST_SUITE_P(Windows, RefusedWindow, testing::Values(L"TForm1", L"Button"));

TEST(StartUp, AFormWhoseWindowIsRefusedStopsWithOneMessage) {
  TApplication application;
  TForm1* form = reinterpret_cast<TForm1*>(1);
  {
    RefusedClass refused(L"TForm1");
    ASSERT_TRUE(refused.Set());
    DialogWatch watch;
    application.CreateForm(form);
    ASSERT_TRUE(watch.Seen().found) << "no message about the refused window";
    EXPECT_EQ(watch.Seen().text, L"the platform refused to create the window of TForm1");
    EXPECT_EQ(watch.Seen().okButtons, 1);
  }
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(application.MainForm(), nullptr);
  EXPECT_EQ(application.Run(), 1);
}

// A form whose stored description is broken on its third line.
class TBrokenForm : public TForm {
 public:
  std::string_view ClassName() const override { return "TBrokenForm"; }
};

TEST(StartUp, AFaultyStoredDescriptionStopsWithOneMessageAndNoWindow) {
  TApplication application;
  // A pointer that is neither null nor valid, so that finding null later proves CreateForm wrote
  // it. It must never be followed.
  TBrokenForm* form = reinterpret_cast<TBrokenForm*>(1);
  const int windowsBefore = TopLevelWindowsOfClass(L"TBrokenForm");
  {
    // Has to be in place before CreateForm, which shows its message during the call.
    DialogWatch watch;
    application.CreateForm(form);
    ASSERT_TRUE(watch.Seen().found) << "no message about the fault";
    EXPECT_EQ(watch.Seen().text,
              L"Line 3 of the form description: unknown property Colour of TBrokenForm");
    EXPECT_EQ(watch.Seen().caption, L"form_tests");
    EXPECT_EQ(watch.Seen().okButtons, 1);
  }
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(application.MainForm(), nullptr);
  EXPECT_EQ(TopLevelWindowsOfClass(L"TBrokenForm"), windowsBefore);
  // Nothing more is made and the loop does not run: the program ends at once, reporting failure.
  TForm1* second = nullptr;
  // TForm1's stored description is good, so a null here comes from the earlier failure and not
  // from a new one.
  application.CreateForm(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(application.Run(), 1);
}

// Four forms fit; the fifth is refused like a faulty description, with a message, a null pointer
// and a failing Run.
TEST(StartUp, AFormBeyondTheRoomOfTheApplicationStopsWithOneMessage) {
  TApplication application;
  TForm1* forms[5] = {};
  for (int i = 0; i < 4; ++i) {
    application.CreateForm(forms[i]);
    ASSERT_NE(forms[i], nullptr) << "form " << i;
  }
  EXPECT_EQ(application.MainForm(), forms[0]) << "the first form made is the main one";
  {
    // Started only after the four good forms, so the message it reports belongs to the fifth.
    DialogWatch watch;
    application.CreateForm(forms[4]);
    ASSERT_TRUE(watch.Seen().found) << "no message about the fifth form";
    EXPECT_EQ(watch.Seen().text, L"too many forms");
  }
  EXPECT_EQ(forms[4], nullptr);
  EXPECT_EQ(application.Run(), 1) << "start-up failed, so the loop does not run";
}

}  // namespace
