// The top-level windows of a pressed program, each told as it comes: an out-of-context WinEvent
// hook tells each window as it is made and as it is shown (Wine tells only the first), and each
// is read once it is visible (tests/message_box.h). A window that was gone before it could be
// read is told too, as one that came and went. The hook's news comes through this thread's
// messages, which every wait here takes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/message_box.h"

struct SeenWindow {
  HWND handle = nullptr;
  DWORD processId = 0;
  BoxParts parts;
  // Gone before it could be read: only its class is known, where even that could be read.
  bool cameAndWent = false;
  // Read, and gone by itself before the runner dismissed it, as no user could have read it.
  bool wentByItself = false;
  // Read again while it showed: the first reading that differed from `parts`, where one did,
  // and the last, just before the runner dismissed it.
  bool changed = false;
  BoxParts changedTo;
  bool readLast = false;
  BoxParts last;
  bool IsMessageBox() const { return !cameAndWent && parts.className == L"#32770"; }
};

// A window's text, whatever its length.
std::wstring WindowTextOf(HWND window);

class WindowWatch {
 public:
  // Watches the windows of the processes that `belongs` says are the program's; a window gone
  // with the thread that made it, once the system no longer knows that thread, is put down to
  // the process `processOfThread` names (0: none known).
  explicit WindowWatch(std::function<bool(DWORD)> belongs,
                       std::function<DWORD(DWORD)> processOfThread = nullptr);
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // Waits up to `waitMs` for `done` to hold, taking the hook's news and reading each window that
  // has become visible as it goes; true when `done` held.
  bool WaitUntil(DWORD waitMs, const std::function<bool()>& done);
  // Takes the hook's news and reads what is visible now.
  void Refresh();
  // Reads the window seen `index`th again, while it still shows; `last`: just before the runner
  // dismisses it.
  void ReadAgain(size_t index, bool last);
  // From here on, a window made before now that goes without being seen is not told: the
  // windows a program makes and never shows (its input method's) go with it at its end.
  void Mark();
  // Every window seen visible so far, and every one that came and went since the mark, in the
  // order each was seen.
  const std::vector<SeenWindow>& Shown() const { return shown_; }

 private:
  struct Told {
    HWND handle = nullptr;
    DWORD processId = 0;
    std::wstring className;   // as it was when told; empty where it was gone already
    bool shownEvent = false;  // the hook told it was shown
    bool beforeMark = false;
  };
  static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                               LONG child, DWORD thread, DWORD time);
  static BOOL CALLBACK OnTopLevel(HWND window, LPARAM self);
  void Consider(HWND window, bool shownEvent, DWORD threadId, DWORD eventTime, bool madeNow);
  void ReadWhatIsVisible();
  bool CameAndWent(const Told& told) const;

  std::function<bool(DWORD)> belongs_;
  std::function<DWORD(DWORD)> processOfThread_;
  HWINEVENTHOOK hook_ = nullptr;
  bool showsAreTold_ = false;  // the hook has told a window's showing: Windows does, Wine not
  std::vector<Told> made_;     // told, not yet seen visible
  // Every top-level window told while it was there: by whose thread, whether since the mark,
  // when it was last seen there, and when first seen gone (0 while it is there).
  struct Top {
    HWND handle;
    DWORD threadId;
    bool afterMark;
    DWORD aliveAt;
    DWORD goneAt;
  };
  std::vector<Top> tops_;
  bool marked_ = false;
  // Windows seen whose processes are not the program's: each is asked about once.
  std::vector<HWND> foreign_;
  std::vector<SeenWindow> shown_;
};
