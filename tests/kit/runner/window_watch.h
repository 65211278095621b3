// The top-level windows of a pressed program, each told as it comes: an out-of-context WinEvent
// hook tells each window as it is made and as it is shown (Wine tells only the first), and each
// is read once it is visible: its class, caption, text and whether it shows an icon. The hook's
// news comes through this thread's messages, which every wait here takes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct SeenWindow {
  HWND handle = nullptr;
  DWORD processId = 0;
  std::wstring className;
  std::wstring caption;
  std::wstring text;  // a message box's message: its text that is not its icon
  bool icon = false;  // it shows an icon
  bool IsMessageBox() const { return className == L"#32770"; }
};

// A window's text, whatever its length.
std::wstring WindowTextOf(HWND window);

class WindowWatch {
 public:
  // Watches the windows of the processes that `belongs` says are the program's.
  explicit WindowWatch(std::function<bool(DWORD)> belongs);
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // Waits up to `waitMs` for `done` to hold, taking the hook's news and reading each window that
  // has become visible as it goes; true when `done` held.
  bool WaitUntil(DWORD waitMs, const std::function<bool()>& done);
  // Takes the hook's news and reads what is visible now.
  void Refresh();
  // Every window seen visible so far, in the order it became so.
  const std::vector<SeenWindow>& Shown() const { return shown_; }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                               LONG child, DWORD thread, DWORD time);
  static BOOL CALLBACK OnTopLevel(HWND window, LPARAM self);
  void Consider(HWND window);
  void ReadWhatIsVisible();

  std::function<bool(DWORD)> belongs_;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<HWND> made_;  // told, not yet seen visible
  std::vector<SeenWindow> shown_;
};
