// Watches for a message box on this thread while the code under test shows it modally, notes
// what it looked like, and presses OK.
#pragma once

#include <windows.h>

#include <string>

struct SeenDialog {
  bool found = false;
  std::wstring caption;
  std::wstring text;
  int buttons = 0;
  int okButtons = 0;
  int icons = 0;  // icons actually drawn
  RECT box = {};
  bool ownerDisabled = false;
};

class DialogWatch {
 public:
  // `owner`: the window that should be disabled while the box is up, or nullptr.
  explicit DialogWatch(HWND owner = nullptr);
  ~DialogWatch();
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;
  const SeenDialog& Seen() const;
};
