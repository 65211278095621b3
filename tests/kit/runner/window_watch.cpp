#include "window_watch.h"

#include <tlhelp32.h>

#include <algorithm>

namespace {
// The hook's callback has no argument of its own: the watch of this thread.
thread_local WindowWatch* current = nullptr;

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// The windows Windows itself makes for every program's thread and never shows: its input
// method's.
// The process of a thread, for a window that was gone before its news came.
DWORD ProcessOfThread(DWORD threadId) {
  using ProcessIdOfThread = DWORD(WINAPI*)(HANDLE);
  static const auto lookUp = reinterpret_cast<ProcessIdOfThread>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessIdOfThread")));
  DWORD processId = 0;
  if (lookUp) {
    if (HANDLE thread =
            OpenThread(0x0800 /* THREAD_QUERY_LIMITED_INFORMATION */, FALSE, threadId)) {
      processId = lookUp(thread);
      CloseHandle(thread);
    }
  }
  if (processId) return processId;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more && !processId;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32ThreadID == threadId) processId = entry.th32OwnerProcessID;
  }
  CloseHandle(snapshot);
  return processId;
}

bool NeverShownBySystem(const std::wstring& className) {
  return lstrcmpiW(className.c_str(), L"IME") == 0 ||
         lstrcmpiW(className.c_str(), L"MSCTFIME UI") == 0;
}
}  // namespace

std::wstring WindowTextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), length + 1));
  return text;
}

WindowWatch::WindowWatch(std::function<bool(DWORD)> belongs,
                         std::function<DWORD(DWORD)> processOfThread)
    : belongs_(std::move(belongs)), processOfThread_(std::move(processOfThread)) {
  current = this;
  // Every process's: Wine tells a hook on one process nothing; whose each window is, is asked.
  hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnEvent, 0, 0,
                          WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

WindowWatch::~WindowWatch() {
  if (hook_) UnhookWinEvent(hook_);
  if (current == this) current = nullptr;
}

void CALLBACK WindowWatch::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                                   DWORD thread, DWORD time) {
  if (!current || !window || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  if (event == EVENT_OBJECT_SHOW) current->showsAreTold_ = true;
  if (event == EVENT_OBJECT_CREATE || event == EVENT_OBJECT_SHOW) {
    current->Consider(window, event == EVENT_OBJECT_SHOW, thread, time,
                      event == EVENT_OBJECT_CREATE);
  }
}

BOOL CALLBACK WindowWatch::OnTopLevel(HWND window, LPARAM self) {
  reinterpret_cast<WindowWatch*>(self)->Consider(window, false, 0, GetTickCount(), false);
  return TRUE;
}

void WindowWatch::Consider(HWND window, bool shownEvent, DWORD threadId, DWORD eventTime,
                           bool madeNow) {
  // Whose a window is does not change while it lives; a handle told as made anew is another
  // window's.
  const auto foreign = std::find(foreign_.begin(), foreign_.end(), window);
  if (foreign != foreign_.end()) {
    if (!madeNow) return;
    foreign_.erase(foreign);
  }
  for (Told& known : made_) {
    if (known.handle == window) {
      known.shownEvent = known.shownEvent || shownEvent;
      return;
    }
  }
  for (const SeenWindow& seen : shown_) {
    if (seen.handle == window) return;
  }
  DWORD processId = 0;
  const DWORD windowThread = GetWindowThreadProcessId(window, &processId);
  const bool exists = windowThread != 0;
  if (exists && GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return;  // a control
  if (!exists) {
    // Gone before its news came: whose it was, its thread tells. The news of a window's
    // controls may come only once they have gone (Wine's message box makes a button of every
    // kind and destroys those it does not use; a box that goes at once takes its controls
    // with it): what its thread made while the last window it made since the mark was still
    // there, or before it was seen gone, is taken for a control of that window.
    processId = threadId ? ProcessOfThread(threadId) : 0;
    if (!processId && threadId && processOfThread_) processId = processOfThread_(threadId);
    for (size_t i = tops_.size(); i > 0; --i) {
      Top& top = tops_[i - 1];
      if (top.threadId != threadId) continue;
      // A window there now was there when its thread made this one: where the news lags behind
      // (a busy machine), the time it was last seen there is older than the controls it made.
      if (!top.goneAt && IsWindow(top.handle)) top.aliveAt = GetTickCount();
      const DWORD until = top.goneAt ? top.goneAt : top.aliveAt;
      if (top.afterMark && static_cast<LONG>(eventTime - until) <= 0) return;
      break;
    }
  }
  if (!processId || !belongs_(processId)) {
    if (exists && processId) foreign_.push_back(window);
    return;
  }
  if (exists) tops_.push_back({window, windowThread, marked_, GetTickCount(), 0});
  Told told;
  told.handle = window;
  told.processId = processId;
  told.className = exists ? ClassOf(window) : L"";
  told.shownEvent = shownEvent;
  made_.push_back(told);
}

bool WindowWatch::CameAndWent(const Told& told) const {
  if (told.beforeMark) return false;
  // Where Windows tells each showing, only what it told as shown was shown; Wine tells none,
  // and then every window but those the system never shows may have been.
  if (showsAreTold_) return told.shownEvent;
  return !NeverShownBySystem(told.className);
}

void WindowWatch::ReadWhatIsVisible() {
  // What the hook may have missed (a window made before it was set, news Windows dropped) is
  // looked for too.
  EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(this));
  for (size_t i = 0; i < made_.size();) {
    const Told told = made_[i];
    if (IsWindow(told.handle) && !IsWindowVisible(told.handle)) {
      ++i;
      continue;
    }
    SeenWindow seen;
    seen.handle = told.handle;
    seen.processId = told.processId;
    if (IsWindow(told.handle)) {
      seen.parts = ReadBox(told.handle);
    } else {
      seen.cameAndWent = true;
      seen.parts.className = told.className;
    }
    // A box that went at once takes its controls with it, each told as a window gone before
    // its news came: it is told once.
    const bool sameGoneBox =
        seen.cameAndWent && told.className.empty() && !shown_.empty() && shown_.back().cameAndWent;
    if ((!seen.cameAndWent || CameAndWent(told)) && !sameGoneBox) shown_.push_back(seen);
    made_.erase(made_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void WindowWatch::Refresh() {
  // Where each window told stands as the news about to be taken was made: there still, or
  // seen gone.
  const DWORD now = GetTickCount();
  for (Top& top : tops_) {
    if (top.goneAt) continue;
    if (IsWindow(top.handle)) {
      top.aliveAt = now;
    } else {
      top.goneAt = now;
    }
  }
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  ReadWhatIsVisible();
}

void WindowWatch::ReadAgain(size_t index, bool last) {
  SeenWindow& seen = shown_[index];
  if (seen.cameAndWent || !IsWindow(seen.handle)) return;
  const BoxParts now = ReadBox(seen.handle);
  // Gone half way through the reading, it holds no controls: that is its going, not a change.
  if (!IsWindow(seen.handle)) return;
  if (!seen.changed && !SameBox(now, seen.parts)) {
    seen.changed = true;
    seen.changedTo = now;
  }
  if (last) {
    seen.readLast = true;
    seen.last = now;
  }
}

void WindowWatch::Mark() {
  Refresh();
  for (Told& told : made_) told.beforeMark = true;
  marked_ = true;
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
