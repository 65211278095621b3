// A form of several controls, as a caller of the layer would describe one: each control is made
// once, in tab order, takes its own clicks and Enter, and keeps the focus across activation;
// controls out of the tab order are passed by.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "activate.h"
#include "controls_form.h"

namespace {

// Described out of tab order on purpose; Outside says -1 itself, Unordered takes the default.
const char kFiveButtons[] = R"(object Controls: TControlsForm
  ClientWidth = 300
  ClientHeight = 200
  object Third: TBitBtn
    Left = 10
    Top = 130
    TabOrder = 2
    OnClick = ThirdClick
  end
  object Outside: TBitBtn
    Left = 100
    Top = 10
    TabOrder = -1
    OnClick = OutsideClick
  end
  object First: TBitBtn
    Left = 10
    Top = 10
    TabOrder = 0
    OnClick = FirstClick
  end
  object Unordered: TBitBtn
    Left = 100
    Top = 70
    OnClick = UnorderedClick
  end
  object Second: TBitBtn
    Left = 10
    Top = 70
    TabOrder = 1
    OnClick = SecondClick
  end
end
)";

// What the application's message loop does with each message, for a form that is not the
// application's main one.
void Pump(HWND form) {
  MSG message;
  // PeekMessageW does not wait, so the loop ends as soon as the queue is empty and the test goes
  // on.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // IsDialogMessageW turns Tab and Enter into focus moves and clicks. A message it has taken is
    // already dealt with and must not be dispatched a second time.
    if (IsDialogMessageW(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PressOn(HWND focused, WORD key, HWND form) {
  // Posted, not sent: a sent key would go straight to the button's procedure and miss the
  // IsDialogMessageW call in Pump. The 1 is the repeat count; the key-up adds the two top bits,
  // which say that the key was down and is now being released.
  PostMessageW(focused, WM_KEYDOWN, key, 1);
  PostMessageW(focused, WM_KEYUP, key, 0xC0000001);
  Pump(form);
}

class FiveButtons : public testing::Test {
 protected:
  void SetUp() override {
    DfmError error;
    ASSERT_TRUE(form.LoadFromText(kFiveButtons, error))
        << "line " << error.line << ": " << error.message;
    form.Show();
    Pump(form.Handle());
    // The fields are null until LoadFromText has made the buttons, so the lists can be filled only
    // here.
    inOrder = {form.First, form.Second, form.Third};
    // A button's index in this list is also the number its handler records, which the click test
    // relies on.
    all = {form.First, form.Second, form.Third, form.Outside, form.Unordered};
  }
  TControlsForm form;
  std::vector<TBitBtn*> inOrder;
  std::vector<TBitBtn*> all;  // the order in which they must be made
};

TEST_F(FiveButtons, EachIsMadeOnceInTabOrderWithThoseOutOfItLast) {
  EXPECT_EQ(form.Longest, nullptr) << "not described, so not made";
  std::vector<HWND> made;
  // Walks the child windows from the first sibling to the last, the same order that Tab follows in
  // a dialog.
  for (HWND child = GetWindow(form.Handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    made.push_back(child);
  }
  ASSERT_EQ(made.size(), all.size());
  const char* const names[] = {"First", "Second", "Third", "Outside", "Unordered"};
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_NE(all[i], nullptr) << names[i];
    EXPECT_EQ(all[i]->Name(), names[i]);
    EXPECT_EQ(made[i], all[i]->Handle()) << names[i] << " is not made in its place";
    const bool tabStop = GetWindowLongW(all[i]->Handle(), GWL_STYLE) & WS_TABSTOP;
    // Only the first three, those with a tab order of 0 or more, may be tab stops.
    EXPECT_EQ(tabStop, i < inOrder.size()) << names[i];
  }
  EXPECT_EQ(form.Unordered->TabOrder(), -1) << "the default";
}

TEST_F(FiveButtons, TabWalksTheTabOrderAndPassesTheOthersBy) {
  EXPECT_EQ(GetFocus(), form.First->Handle()) << "the first in tab order starts with the focus";
  for (size_t step = 1; step <= 4; ++step) {
    PressOn(GetFocus(), VK_TAB, form.Handle());
    // The third Tab wraps round, since 3 % 3 is 0 and leads back to First; the fourth reaches
    // Second again.
    EXPECT_EQ(GetFocus(), inOrder[step % inOrder.size()]->Handle()) << "after Tab " << step;
  }
}

TEST_F(FiveButtons, EachClickAndEachEnterReachesThatControlsOwnHandler) {
  for (size_t i = 0; i < all.size(); ++i) {
    form.calls.clear();
    SendMessageW(all[i]->Handle(), BM_CLICK, 0, 0);
    Pump(form.Handle());
    ASSERT_EQ(form.calls.size(), 1u) << "click on " << all[i]->Name();
    EXPECT_EQ(form.calls[0].handler, static_cast<int>(i)) << "click on " << all[i]->Name();
    EXPECT_EQ(form.calls[0].sender, all[i]);

    // Cleared again so that the count of one below belongs to Enter alone and not to the click
    // before it.
    form.calls.clear();
    // Outside and Unordered cannot be reached by Tab, so the focus is set directly; Enter must
    // still press them.
    SetFocus(all[i]->Handle());
    PressOn(all[i]->Handle(), VK_RETURN, form.Handle());
    ASSERT_EQ(form.calls.size(), 1u) << "Enter on " << all[i]->Name();
    EXPECT_EQ(form.calls[0].handler, static_cast<int>(i)) << "Enter on " << all[i]->Name();
    EXPECT_EQ(form.calls[0].sender, all[i]);
  }
}

TEST_F(FiveButtons, TheFocusComesBackWhereItWasWhenTheWindowIsActiveAgain) {
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 400,
                               200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  // Starts with Third, so that a form which merely focused its first control on activation would
  // fail at once. Outside shows that a button without a tab stop gets the focus back too.
  for (TBitBtn* button : {form.Third, form.Second, form.Outside}) {
    SetFocus(button->Handle());
    Activate(other);
    Pump(form.Handle());
    // Without this check the test could pass with the form never having lost activation.
    ASSERT_EQ(GetActiveWindow(), other);
    Activate(form.Handle());
    Pump(form.Handle());
    EXPECT_EQ(GetFocus(), button->Handle()) << button->Name();
  }
  DestroyWindow(other);
}

// Each button's own procedure, and how often a new colour scheme reached it.
WNDPROC buttonProcedure = nullptr;
// A single total for all the buttons, so it must be cleared before each use.
int schemeChangesHeard = 0;

LRESULT CALLBACK CountSchemeChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOLORCHANGE) ++schemeChangesHeard;
  // Passing each message on keeps the button working while its procedure is replaced.
  return CallWindowProcW(buttonProcedure, window, message, wParam, lParam);
}

TEST_F(FiveButtons, EachControlHearsOfANewColourScheme) {
  schemeChangesHeard = 0;
  // One variable holds the replaced procedure for every button, which works only while they all
  // share the same one: each pass overwrites it, and the last value is given back to all of them.
  for (TBitBtn* button : all) {
    buttonProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        button->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountSchemeChanges)));
  }
  // What the system sends each top-level window when the scheme changes.
  SendMessageW(form.Handle(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(schemeChangesHeard, static_cast<int>(all.size()));
  for (TBitBtn* button : all) {
    SetWindowLongPtrW(button->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProcedure));
  }
}

// First says -1 and Second gets -1 by default, so there is no tab stop at all. Neither showing the
// form nor pressing Tab may then put the focus on a button.
TEST(FormControls, OutOfTheTabOrderAltogetherNoneTakesTheFocusOrTab) {
  TControlsForm form;
  DfmError error;
  ASSERT_TRUE(
      form.LoadFromText("object C: TControlsForm\n object First: TBitBtn\n  TabOrder = -1\n"
                        " end\n object Second: TBitBtn\n  Top = 30\n end\nend",
                        error))
      << error.message;
  form.Show();
  Pump(form.Handle());
  EXPECT_NE(GetFocus(), form.First->Handle());
  EXPECT_NE(GetFocus(), form.Second->Handle());
  PressOn(GetFocus(), VK_TAB, form.Handle());
  EXPECT_NE(GetFocus(), form.First->Handle());
  EXPECT_NE(GetFocus(), form.Second->Handle());
}

// A name is kept whole up to the longest the layer keeps and refused beyond it, for the form and
// for its controls.
struct NameCase {
  std::string text;
  bool loads;
  int line;  // where the refusal points
};

// GoogleTest finds this overload by its argument type and uses it to print the parameter. The text
// is cut before the first " end"; where there is none, as in the cases with only a form, find
// returns npos and the whole text is printed.
void PrintTo(const NameCase& name, std::ostream* out) {
  *out << name.text.substr(0, name.text.find(" end"));
}

class FormNames : public testing::TestWithParam<NameCase> {};

TEST_P(FormNames, AreKeptWholeUpToTheLimitAndRefusedBeyondIt) {
  TControlsForm form;
  DfmError error;
  const bool loaded = form.LoadFromText(GetParam().text, error);
  ASSERT_EQ(loaded, GetParam().loads) << error.message;
  if (!loaded) {
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(std::string(error.message).find("is longer than 63 characters"), std::string::npos)
        << error.message;
    // A refused description must leave no window behind.
    EXPECT_EQ(form.Handle(), nullptr);
    return;
  }
  const std::string& text = GetParam().text;
  // "object " takes 7 characters, so the name runs from index 7 to the first colon. In "object C:
  // TControlsForm" the colon is at 8, which gives a length of 1.
  const std::string rootName = text.substr(7, text.find(':') - 7);
  EXPECT_EQ(form.Name(), rootName);
  // Null in the cases that describe the form alone.
  if (form.Longest) {
    EXPECT_EQ(form.Longest->Name(), KELVORN_LONGEST_NAME);
  }
}

// Defined ahead of the cases that use it, because globals in one source file are initialised in
// the order they are written.
const std::string kRoomFor62(62, 'F');
INSTANTIATE_TEST_SUITE_P(
    Lengths, FormNames,
    testing::Values(NameCase{"object " + kRoomFor62 + ": TControlsForm\nend", true, 0},
                    NameCase{"object " + kRoomFor62 + "G: TControlsForm\nend", true, 0},
                    NameCase{"object " + kRoomFor62 + "GH: TControlsForm\nend", false, 1},
                    NameCase{"object C: TControlsForm\n object " KELVORN_LONGEST_NAME
                             ": TBitBtn\n end\nend",
                             true, 0},
                    NameCase{"object C: TControlsForm\n object " KELVORN_LONGEST_NAME
                             "4: TBitBtn\n end\nend",
                             false, 2}));

}  // namespace
