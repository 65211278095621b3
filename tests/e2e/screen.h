// What the end-to-end tests do to a program from outside: find its windows, press keys and
// click as a user would, and save what the screen shows.
#pragma once

#include <windows.h>

#include "desktop.h"

#include <string>
#include <string_view>
#include <vector>

// A program started for one test, ended when the test ends.
class RunningProgram {
 public:
  // Starts `path` with extra environment variables ("NAME=value") and waits for its main window,
  // the first visible window of `windowClass`, for up to `windowWaitMs`.
  RunningProgram(const std::wstring& path, const std::vector<std::wstring>& environment = {},
                 const std::wstring& windowClass = L"TForm1", DWORD windowWaitMs = 25000);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  HWND MainWindow() const { return mainWindow_; }
  HANDLE Process() const { return process_.hProcess; }
  DWORD Id() const { return process_.dwProcessId; }
  // The program's message dialog, if one is up within `waitMs`.
  HWND WaitForDialog(DWORD waitMs) const;
  // What keeps `dialog` from being the one window the program shows beside its form, as the
  // Windows test kit judges a press: the system's message box, owned by the form (which takes
  // no input under it), captioned "Kelvorn", saying `message` and nothing else, with OK alone
  // and no icon (tests/message_box.h). One fault a line; empty where there is none.
  std::vector<std::wstring> NotItsMessage(HWND dialog, const std::wstring& message) const;
  // Waits for the program to end; returns its exit code, or -1 if it did not end in time.
  long WaitForExit(DWORD waitMs);
  // True when the program's windows answer messages again, i.e. it is idle.
  bool IsResponsive() const;
  // True once the program has dispatched the last click or key sent (ClickAt, PressKey) and
  // whatever it posted itself while handling it, within `waitMs`: the system has taken the
  // input, and the form has painted after it. A program takes input before it paints, so the
  // paint comes after the press's handler has come back, or from the loop of a box the press
  // put up. A press that shows nothing is told by this event, not by a time of silence.
  bool HasTakenTheInputSent(DWORD waitMs) const;
  // A message dialog of the program, made whether or not shown yet; nullptr where none is.
  HWND AnyDialog() const;

 private:
  PROCESS_INFORMATION process_ = {};
  HWND mainWindow_ = nullptr;
};

std::wstring WindowText(HWND window);
std::wstring ClassOf(HWND window);
// The visible child windows of a window, of one class.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className);
// The window's one visible button, or nullptr when it has none or more than one.
HWND OnlyButtonOf(HWND window);
RECT ScreenRect(HWND window);
// A child window's rectangle in its parent's client area.
RECT RectInParent(HWND child);
// A message box's text.
std::wstring DialogText(HWND dialog);

// Clicks `button` until `dialog` is gone, for up to three times `waitMs`, once the box is in
// front and its thread has taken the messages before (for up to `waitMs` each): Wine now and then
// drops a click that arrives while it is still bringing the box forward. True when the dialog went.
bool ClickUntilDismissed(HWND dialog, HWND button, DWORD waitMs);

// An ASCII text (a path, a class name) as the wide text Windows' W functions take.
std::wstring Widen(std::string_view ascii);

// Real input, through the system's input queue. Each notes when it sent its press, for
// RunningProgram::HasTakenTheInputSent.
void ClickAt(POINT screenPoint);
void ClickCentreOf(HWND window);
void PressKey(WORD virtualKey);
// Makes the window the active one, as a task switch does; false if it did not become active.
bool BringToFront(HWND window);

// Whether this runs under Wine rather than Windows, for the few checks that only one can make.
bool IsWine();

// The lettering inside a window: how many of its pixels are dark (how heavy it is) and the box
// they fill (how tall and wide it is).
struct Ink {
  int pixels;
  SIZE extent;
};
// A font as the tests draw and measure text with it: this height, weight and face.
HFONT CreateTextFont(int height, int weight, const wchar_t* face = L"MS Sans Serif");
// The lettering of a window as the screen shows it, and of `text` drawn centred in a box of the
// window's size with the font of this height, weight and face.
Ink InkOf(HWND window);
Ink ReferenceInk(HWND window, const wchar_t* text, int height, int weight,
                 const wchar_t* face = L"MS Sans Serif");

// How many pixels of the window's client area, outside the `excluded` child windows, the screen
// shows in another colour than `colour`.
int CountPixelsNotOf(HWND window, COLORREF colour, const std::vector<HWND>& excluded);

// The screen shows a paint a moment after the program made it: Wine hands a window's surface to
// the X server once the window's thread is idle, Windows composes the desktop at its next frame.
// So what a check reads off the screen it reads again until it is as the check expects, for up
// to this long, and judges it as last read.
constexpr DWORD kPaintShownMs = 2000;

// Saves what the screen shows inside `window`'s frame as a PNG in the screenshot folder.
void SaveScreenshot(HWND window, const std::wstring& name);
