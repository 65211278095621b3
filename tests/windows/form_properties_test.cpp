// What the layer's form descriptions may say beyond Kelvorn's own, and what each does: every
// border style, every close action, colours and fonts.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "controls_form.h"
#include "window_menu.h"

namespace {

std::string Described(const std::string& formLines, const std::string& buttonLines = "") {
  return "object C: TControlsForm\n  ClientWidth = 220\n  ClientHeight = 90\n" + formLines +
         "\n  object First: TBitBtn\n" + buttonLines + "\n  end\nend\n";
}

struct BorderCase {
  const char* line;  // what the description says, or "" for the default
  DWORD style;       // the frame bits the window must have ...
  DWORD absent;      // ... and must not
  // Extended bits the window must have; 0 demands nothing, since masking with 0 gives 0.
  DWORD exStyle;
  bool fixed;  // neither sized, minimised nor maximised
};
// GoogleTest finds this overload by the argument's type and uses it to name the case in its
// output, where it would otherwise print raw bytes.
void PrintTo(const BorderCase& border, std::ostream* out) {
  *out << '"' << border.line << '"';
}

class BorderStyle : public testing::TestWithParam<BorderCase> {};

TEST_P(BorderStyle, GivesItsFrameAroundTheDescribedClientArea) {
  TControlsForm form;
  DfmError error;
  // An ASSERT, not an EXPECT: everything after it needs the window that a successful load makes.
  ASSERT_TRUE(form.LoadFromText(Described(GetParam().line), error)) << error.message;
  form.Show();
  const HWND window = form.Handle();
  const DWORD style = GetWindowLongW(window, GWL_STYLE);
  const DWORD exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  // Comparing with the whole mask demands every bit of it. WS_CAPTION is two bits, WS_BORDER and
  // WS_DLGFRAME, so a border alone would not pass here; in the check for absent bits either one is
  // enough to fail.
  EXPECT_EQ(style & GetParam().style, GetParam().style) << std::hex << style;
  EXPECT_EQ(style & GetParam().absent, 0u) << std::hex << style;
  EXPECT_EQ(exStyle & GetParam().exStyle, GetParam().exStyle) << std::hex << exStyle;
  RECT client;
  GetClientRect(window, &client);
  // The description gives the client area, so 220 by 90 must come out under every frame, however
  // much the caption and borders add outside it.
  EXPECT_EQ(client.right, 220);
  EXPECT_EQ(client.bottom, 90);

  if (GetParam().fixed) {
    // The window menu as Windows gives a fixed-size window's.
    if (GetSystemMenu(window, FALSE)) {
      EXPECT_EQ(WindowMenuCommands(window), FixedSizeWindowMenu());
    }
    // A lambda called on the spot, so that the rectangle can be const although GetWindowRect fills
    // it through a pointer.
    const RECT before = [&] {
      RECT rect;
      GetWindowRect(window, &rect);
      return rect;
    }();
    // Sent straight to the window, the commands arrive whether or not its menu offers them, so the
    // window itself has to refuse them.
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_FALSE(IsIconic(window));
    RECT after;
    GetWindowRect(window, &after);
    // Catches a window that was moved or resized without counting as zoomed or iconic.
    EXPECT_TRUE(EqualRect(&before, &after));
  }
}

constexpr DWORD kMinMax = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Each row names the bits that set its style apart from its neighbours: bsSingle is bsSizeable
// without WS_THICKFRAME, and bsDialog and bsToolWindow lose both boxes too and differ from each
// other in the extended bit.
INSTANTIATE_TEST_SUITE_P(
    Styles, BorderStyle,
    testing::Values(BorderCase{"", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | kMinMax, 0, 0, false},
                    BorderCase{"  BorderStyle = bsSizeable", WS_CAPTION | WS_THICKFRAME | kMinMax,
                               0, 0, false},
                    BorderCase{"  BorderStyle = bsSingle", WS_CAPTION | WS_SYSMENU | kMinMax,
                               WS_THICKFRAME, 0, false},
                    BorderCase{"  BorderStyle = bsDialog", WS_CAPTION | WS_SYSMENU,
                               WS_THICKFRAME | kMinMax, WS_EX_DLGMODALFRAME, true},
                    BorderCase{"  BorderStyle = bsToolWindow", WS_CAPTION | WS_SYSMENU,
                               WS_THICKFRAME | kMinMax, WS_EX_TOOLWINDOW, true},
                    BorderCase{"  BorderStyle = bsNone", WS_POPUP,
                               WS_CAPTION | WS_THICKFRAME | kMinMax, 0, true}));

struct CloseCase {
  TCloseAction action;
  bool visible;
  bool iconic;
  // When true, `visible` and `iconic` are not looked at, as there is no window left to ask.
  bool destroyed;
};
void PrintTo(const CloseCase& close, std::ostream* out) {
  // Indexed by the enum's value, so the names must stand in the order of TCloseAction, and a new
  // action needs its name here.
  const char* const names[] = {"caNone", "caHide", "caFree", "caMinimize"};
  *out << names[static_cast<int>(close.action)];
}

class CloseAction : public testing::TestWithParam<CloseCase> {};

// A form that is not the application's main one does what its OnClose answers; the main one's
// close ends the program whatever it answers, which the end-to-end tests see.
TEST_P(CloseAction, OfAFormBesideTheMainOneIsWhatOnCloseAnswers) {
  TControlsForm form;
  DfmError error;
  ASSERT_TRUE(form.LoadFromText(Described("  OnClose = FormClose"), error)) << error.message;
  // Has to be set before WM_CLOSE is sent, because SendMessageW returns only after the close has
  // been handled.
  form.closeAction = GetParam().action;
  form.Show();
  // Kept apart from the form, whose Handle() turns null once the window is destroyed; IsWindow
  // below needs the old value.
  const HWND window = form.Handle();
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(IsWindow(window) == FALSE, GetParam().destroyed);
  // The form is a local of the test and outlives its window, so it can still be asked for its
  // handle after caFree.
  EXPECT_EQ(form.Handle() == nullptr, GetParam().destroyed);
  if (!GetParam().destroyed) {
    EXPECT_EQ(IsWindowVisible(window) != FALSE, GetParam().visible);
    EXPECT_EQ(IsIconic(window) != FALSE, GetParam().iconic);
  }
}

// A minimised window keeps WS_VISIBLE, so caMinimize expects both visible and iconic, while caHide
// expects neither.
INSTANTIATE_TEST_SUITE_P(Actions, CloseAction,
                         testing::Values(CloseCase{TCloseAction::caNone, true, false, false},
                                         CloseCase{TCloseAction::caHide, false, false, false},
                                         CloseCase{TCloseAction::caMinimize, true, true, false},
                                         CloseCase{TCloseAction::caFree, false, false, true}));

struct ColorCase {
  const char* value;
  // System colours are looked up when the test runs, so these rows hold under any colour scheme.
  // The marker is -1 because 0 is itself a valid colour index.
  int systemColor;  // the system colour it must paint, whatever the scheme; or -1 ...
  COLORREF rgb;     // ... for this one
};
void PrintTo(const ColorCase& color, std::ostream* out) {
  *out << color.value;
}

class FormColor : public testing::TestWithParam<ColorCase> {};

// The form is never shown: erasing into a memory picture needs only its handle.
TEST_P(FormColor, PaintsTheBackground) {
  TControlsForm form;
  DfmError error;
  ASSERT_TRUE(form.LoadFromText(Described(std::string("  Color = ") + GetParam().value), error))
      << error.message;
  // The window erases into a picture of ours, so that nothing else on the screen can show.
  HDC screen = GetDC(nullptr);
  HDC picture = CreateCompatibleDC(screen);
  // Made from the screen's context, not from `picture`: a new memory context holds a monochrome
  // bitmap, and one compatible with it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 220, 90);
  ReleaseDC(nullptr, screen);
  // The old bitmap is kept to be put back before the clean-up, since a bitmap must not be deleted
  // while it is selected into a context.
  HGDIOBJ previous = SelectObject(picture, bitmap);
  // WM_ERASEBKGND carries the context to paint in its wParam, and a nonzero answer says that the
  // background was erased.
  EXPECT_NE(SendMessageW(form.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(picture), 0), 0);
  const COLORREF expected =
      GetParam().systemColor >= 0 ? GetSysColor(GetParam().systemColor) : GetParam().rgb;
  EXPECT_EQ(GetPixel(picture, 5, 5), expected);
  // The last pixel of the 220 by 90 area; with the one near the opposite corner it shows that the
  // fill reaches across the whole client area.
  EXPECT_EQ(GetPixel(picture, 219, 89), expected);
  SelectObject(picture, previous);
  DeleteObject(bitmap);
  DeleteDC(picture);
}

// Numbers are read as a COLORREF, with red in the lowest byte: $00FF8000 is blue FF, green 80, red
// 00, hence RGB(0, 128, 255). Decimal 65280 is $FF00, which is pure green.
INSTANTIATE_TEST_SUITE_P(Values, FormColor,
                         testing::Values(ColorCase{"clBtnFace", COLOR_BTNFACE, 0},
                                         ColorCase{"clWindow", COLOR_WINDOW, 0},
                                         ColorCase{"clBlack", -1, RGB(0, 0, 0)},
                                         ColorCase{"clWhite", -1, RGB(255, 255, 255)},
                                         ColorCase{"$000000FF", -1, RGB(255, 0, 0)},
                                         ColorCase{"$00FF8000", -1, RGB(0, 128, 255)},
                                         ColorCase{"65280", -1, RGB(0, 255, 0)}));

struct FontCase {
  const char* lines;  // the button's font, as described
  // As in LOGFONT, a negative height measures the characters themselves, without the internal
  // leading.
  LONG height;
  LONG weight;
  BYTE italic, underline, strikeOut, charset;
  const wchar_t* face;
};
void PrintTo(const FontCase& font, std::ostream* out) {
  *out << '"' << font.lines << '"';
}

class ButtonFont : public testing::TestWithParam<FontCase> {};

// The form's font is set to -11 MS Sans Serif, and the button's lines are laid over it, so
// whatever a case leaves out must come from the form.
TEST_P(ButtonFont, IsTheOneDescribed) {
  TControlsForm form;
  DfmError error;
  ASSERT_TRUE(form.LoadFromText(
      Described("  Font.Height = -11\n  Font.Name = 'MS Sans Serif'", GetParam().lines), error))
      << error.message;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(form.First->Handle(), WM_GETFONT, 0, 0));
  // A control answers null when it uses the system font, which would mean that no font was set.
  ASSERT_NE(font, nullptr);
  LOGFONTW described = {};
  // GetObjectW gives back the attributes the font was created with, not those of the face Windows
  // picks to draw it, so the test does not depend on the installed fonts.
  ASSERT_NE(GetObjectW(font, sizeof described, &described), 0);
  EXPECT_EQ(described.lfHeight, GetParam().height);
  EXPECT_EQ(described.lfWeight, GetParam().weight);
  EXPECT_EQ(described.lfItalic, GetParam().italic);
  EXPECT_EQ(described.lfUnderline, GetParam().underline);
  EXPECT_EQ(described.lfStrikeOut, GetParam().strikeOut);
  EXPECT_EQ(described.lfCharSet, GetParam().charset);
  EXPECT_STREQ(described.lfFaceName, GetParam().face);
}

// One property set alone leaves the rest inherited: Font.Style keeps -11 and the form's face. A
// charset may be given by name or number, and an accepted Font.Color shows nowhere in the LOGFONT.
INSTANTIATE_TEST_SUITE_P(
    Fonts, ButtonFont,
    testing::Values(
        // No font of its own: the form's.
        FontCase{"", -11, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, L"MS Sans Serif"},
        FontCase{"    ParentFont = True", -11, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                 L"MS Sans Serif"},
        FontCase{"    Font.Style = [fsItalic, fsUnderline, fsStrikeOut]", -11, FW_NORMAL, 1, 1, 1,
                 DEFAULT_CHARSET, L"MS Sans Serif"},
        FontCase{"    Font.Style = [fsBold]\n    Font.Height = -20\n    Font.Name = 'Tahoma'", -20,
                 FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, L"Tahoma"},
        FontCase{"    Font.Charset = GB2312_CHARSET", -11, FW_NORMAL, 0, 0, 0, GB2312_CHARSET,
                 L"MS Sans Serif"},
        FontCase{"    Font.Charset = 128", -11, FW_NORMAL, 0, 0, 0, 128, L"MS Sans Serif"},
        FontCase{"    Font.Color = clBtnText", -11, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                 L"MS Sans Serif"}));

// What the layer cannot honour it refuses, naming the line and why.
struct RefusalCase {
  std::string text;
  int line;
  // Only a part of the message, so its other wording may change without breaking the case.
  const char* fault;
};
void PrintTo(const RefusalCase& refusal, std::ostream* out) {
  *out << refusal.fault;
}

class Refused : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, AtLoadWithTheLineAndTheReason) {
  TControlsForm form;
  DfmError error;
  ASSERT_FALSE(form.LoadFromText(GetParam().text, error)) << GetParam().text;
  EXPECT_EQ(error.line, GetParam().line) << error.message;
  EXPECT_NE(std::string(error.message).find(GetParam().fault), std::string::npos)
      << "message: " << error.message;
  // A refused description must leave no window behind, even when the fault lies in the button,
  // after the form's own lines.
  EXPECT_EQ(form.Handle(), nullptr);
}

// Several cases sit just past a limit: charset 256 does not fit a BYTE, the 32-character face name
// leaves no room for the terminator in LOGFONT's 32 places, and a caption of 256 is one more than
// the 255 accepted below.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(
        // A push button draws its caption in the system's colour.
        RefusalCase{Described("", "    Font.Color = clWhite"), 6,
                    "Font.Color must be clWindowText or clBtnText"},
        RefusalCase{Described("  Font.Color = $000000FF"), 4,
                    "Font.Color must be clWindowText or clBtnText"},
        RefusalCase{"object C: TControlsForm\n  object Foreign: TBitBtn\n  end\nend", 2,
                    "Foreign is a TSpeedButton, not a TBitBtn"},
        RefusalCase{Described("", "    Font.Charset = 256"), 6, "Font.Charset is out of range"},
        RefusalCase{Described("", "    Font.Name = 'Thirty-two characters in a name!'"), 6,
                    "Font.Name is too long"},
        RefusalCase{Described("  Caption = '" + std::string(256, 'x') + "'"), 4,
                    "Caption is too long"}));

// The counterpart of the caption refusal above: 255 characters must load and come back uncut.
TEST(Caption, OfTheLongestTheLayerKeepsComesWhole) {
  TControlsForm form;
  DfmError error;
  const std::wstring longest(255, L'x');
  ASSERT_TRUE(form.LoadFromText(
      Described("  Caption = '" + std::string(longest.begin(), longest.end()) + "'"), error))
      << error.message;
  // Roomier than the longest caption, so that neither a cut nor an overlong text could be hidden
  // by the buffer.
  wchar_t caption[512] = {};
  GetWindowTextW(form.Handle(), caption, 512);
  EXPECT_EQ(caption, longest);
}

}  // namespace
