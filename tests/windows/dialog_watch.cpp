/*
 * While a modal box runs, a thread timer looks every 100 ms for a visible dialog on the thread,
 * records its looks in `seen` and posts OK to it. The state is shared by all DialogWatch objects,
 * so only one may be alive at a time, and building the next one wipes what the last one saw.
 */
#include "dialog_watch.h"

namespace {
SeenDialog seen;
HWND watchedOwner = nullptr;
UINT_PTR timer = 0;

BOOL CALLBACK InspectChild(HWND child, LPARAM) {
  wchar_t className[32];
  GetClassNameW(child, className, 32);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  if (!(style & WS_VISIBLE)) return TRUE;
  if (lstrcmpiW(className, L"Button") == 0) {
    ++seen.buttons;
    if (GetDlgCtrlID(child) == IDOK) ++seen.okButtons;
  } else if (lstrcmpiW(className, L"Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // The platform may keep an empty icon control: only a drawn icon counts.
      if (SendMessageW(child, STM_GETICON, 0, 0)) ++seen.icons;
    } else {
      wchar_t text[512];
      GetWindowTextW(child, text, 512);
      // With several non-empty texts, the last one enumerated is kept.
      if (text[0]) seen.text = text;
    }
  }
  return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM) {
  wchar_t className[32];
  GetClassNameW(window, className, 32);
  if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  seen.found = true;
  wchar_t caption[256];
  GetWindowTextW(window, caption, 256);
  seen.caption = caption;
  GetWindowRect(window, &seen.box);
  seen.ownerDisabled = watchedOwner && !IsWindowEnabled(watchedOwner);
  EnumChildWindows(window, InspectChild, 0);
  // Posted rather than sent, so that this callback returns before the box handles the press.
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

void CALLBACK LookForDialog(HWND, UINT, UINT_PTR, DWORD) {
  // The timer runs on until the destructor; without this test a later tick could count the buttons
  // twice.
  if (seen.found) return;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, 0);
}
}  // namespace

DialogWatch::DialogWatch(HWND owner) {
  seen = SeenDialog{};
  watchedOwner = owner;
  // A thread timer: the box's own modal loop dispatches it.
  timer = SetTimer(nullptr, 0, 100, LookForDialog);
}

DialogWatch::~DialogWatch() {
  KillTimer(nullptr, timer);
}

const SeenDialog& DialogWatch::Seen() const {
  return seen;
}
