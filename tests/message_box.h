// A box as its user sees it, and what makes it Kelvorn's message: the system's standard message
// box, owned by the window it speaks for, which takes no input while the box shows; captioned
// with the program's title; holding the message and nothing else; one button, OK, named in the
// system's language; no icon. The kit's runner and the window's own end-to-end tests judge a
// press by the same reading.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct BoxButton {
  int id = 0;
  std::wstring text;
  bool operator==(const BoxButton& other) const { return id == other.id && text == other.text; }
  bool operator!=(const BoxButton& other) const { return !(*this == other); }
};

// What a top-level window shows, read from outside its process.
struct BoxParts {
  std::wstring className;
  std::wstring caption;
  std::vector<std::wstring> texts;  // each text it shows, in order (an icon's place is none)
  std::vector<BoxButton> buttons;
  std::vector<std::wstring> others;  // the class of each other control it shows
  bool icon = false;                 // it shows an icon
  HWND owner = nullptr;
  bool ownerTakesInput = false;  // its owner was enabled when it was read
  bool okTakesInput = true;      // its OK, where it has one, was enabled
  // It lay wholly within the work area of a monitor there is: where its user can see it, clear
  // of the taskbar.
  bool withinWorkArea = true;
};

// The same to its user: every part above, read at two moments.
bool SameBox(const BoxParts& one, const BoxParts& other);

// Reads what the window shows: only what is visible counts.
BoxParts ReadBox(HWND window);

// The name the system gives a message box's OK button, in its language ("OK", "确定"), as its
// own message box shows it: learnt from a box shown and dismissed at once, where a program
// learns it before anything it judges is on the screen (a box of its own would take the focus
// from a program's); learnt at the first call where it has not been.
std::wstring LearnSystemOkText();
std::wstring SystemOkText();

// What keeps `box` from being the standard message box of `owner`, captioned `caption` and
// saying `text`, one fault a line ("it has the buttons OK, Cancel"); empty where nothing does.
std::vector<std::wstring> NotTheMessageBox(const BoxParts& box, HWND owner,
                                           const std::wstring& caption, const std::wstring& text);

// The box as a result names it: "a message box captioned "Kelvorn" saying "..." with no icon".
std::wstring DescribedBox(const BoxParts& box);
