#include "window_watch.h"

namespace {
// The hook's callback has no argument of its own: the watch of this thread.
thread_local WindowWatch* current = nullptr;

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

struct Parts {
  std::wstring text;
  bool icon = false;
};

BOOL CALLBACK ReadPart(HWND child, LPARAM lParam) {
  auto* parts = reinterpret_cast<Parts*>(lParam);
  if (!IsWindowVisible(child) || lstrcmpiW(ClassOf(child).c_str(), L"Static") != 0) return TRUE;
  if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    // A message box keeps its icon's place even without one: only one it holds is shown.
    DWORD_PTR icon = 0;
    if (SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 1000, &icon) && icon) {
      parts->icon = true;
    }
  } else if (parts->text.empty()) {
    parts->text = WindowTextOf(child);
  }
  return TRUE;
}
}  // namespace

std::wstring WindowTextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), length + 1));
  return text;
}

WindowWatch::WindowWatch(std::function<bool(DWORD)> belongs) : belongs_(std::move(belongs)) {
  current = this;
  // Every process's: Wine tells a hook on one process nothing; whose each window is, is asked.
  hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnEvent, 0, 0,
                          WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

WindowWatch::~WindowWatch() {
  if (hook_) UnhookWinEvent(hook_);
  if (current == this) current = nullptr;
}

void CALLBACK WindowWatch::OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child,
                                   DWORD, DWORD) {
  if (current && window && object == OBJID_WINDOW && child == CHILDID_SELF) {
    current->Consider(window);
  }
}

BOOL CALLBACK WindowWatch::OnTopLevel(HWND window, LPARAM self) {
  reinterpret_cast<WindowWatch*>(self)->Consider(window);
  return TRUE;
}

void WindowWatch::Consider(HWND window) {
  if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return;  // not a top-level window
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (!belongs_(processId)) return;
  for (HWND known : made_) {
    if (known == window) return;
  }
  for (const SeenWindow& seen : shown_) {
    if (seen.handle == window) return;
  }
  made_.push_back(window);
}

void WindowWatch::ReadWhatIsVisible() {
  // What the hook may have missed (a window made before it was set, news Windows dropped) is
  // looked for too.
  EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(this));
  for (size_t i = 0; i < made_.size();) {
    const HWND window = made_[i];
    if (!IsWindow(window)) {
      made_.erase(made_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!IsWindowVisible(window)) {
      ++i;
      continue;
    }
    SeenWindow seen;
    seen.handle = window;
    GetWindowThreadProcessId(window, &seen.processId);
    seen.className = ClassOf(window);
    seen.caption = WindowTextOf(window);
    Parts parts;
    EnumChildWindows(window, ReadPart, reinterpret_cast<LPARAM>(&parts));
    seen.text = parts.text;
    seen.icon = parts.icon;
    shown_.push_back(seen);
    made_.erase(made_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void WindowWatch::Refresh() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  ReadWhatIsVisible();
}

bool WindowWatch::WaitUntil(DWORD waitMs, const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  DWORD pause = 1;
  for (;;) {
    Refresh();
    if (done()) return true;
    if (GetTickCount() - start > waitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, pause, QS_ALLINPUT);
    if (pause < 50) pause = pause * 2 < 50 ? pause * 2 : 50;
  }
}
