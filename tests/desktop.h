// What the Windows tests and the kit's runner ask of the desktop: the windows of another
// program, a wait for something to come true, and how the screen draws the form's font.
#pragma once

#include <windows.h>

// Waits until `done` holds; false if it never did within `waitMs`. It looks again at once at
// first and then less and less often, up to every 50 ms: most of what the tests wait for comes
// within milliseconds, and a fixed 50 ms between looks added up to minutes over a run.
template <class Condition>
bool WaitUntil(DWORD waitMs, Condition done) {
  const DWORD start = GetTickCount();
  DWORD pause = 1;
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > waitMs) return false;
    Sleep(pause);
    if (pause < 50) pause = pause * 2 < 50 ? pause * 2 : 50;
  }
}

struct TopLevelSearch {
  DWORD processId;
  const wchar_t* className;
  bool visibleOnly;
  HWND found;
};

inline BOOL CALLBACK MatchTopLevelWindow(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<TopLevelSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == search->processId && (!search->visibleOnly || IsWindowVisible(window)) &&
      lstrcmpiW(name, search->className) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of the process, of this class (or one made, shown or not, where
// `visibleOnly` is false); nullptr when it has none.
inline HWND TopLevelWindowOf(DWORD processId, const wchar_t* className, bool visibleOnly = true) {
  TopLevelSearch search{processId, className, visibleOnly, nullptr};
  EnumWindows(MatchTopLevelWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The screen's pixels per inch, as this program is told them.
inline int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// What the screen makes of the form's font, MS Sans Serif, at this height: the face it really
// draws with (where that face is missing, Windows and Wine quietly take another, which may even
// measure the same) and its text height, 13 at -11 on Windows at 96 pixels per inch, the text
// height the form was laid out with.
struct ScreenFont {
  wchar_t face[LF_FACESIZE];
  int height;
};

inline ScreenFont MeasuredFormFont(int fontHeight) {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           L"MS Sans Serif");
  HGDIOBJ previous = SelectObject(screen, font);
  ScreenFont measured = {};
  GetTextFaceW(screen, LF_FACESIZE, measured.face);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(screen, &metrics);
  measured.height = metrics.tmHeight;
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return measured;
}
