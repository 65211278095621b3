#include "user_input.h"

namespace {
// The hooks' callbacks have no argument of their own: the counts of the watch whose thread
// calls them.
thread_local UserInput::Counts* counting = nullptr;

LRESULT CALLBACK OnUsersMouse(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && !(reinterpret_cast<MSLLHOOKSTRUCT*>(data)->flags & LLMHF_INJECTED)) {
    if (message == WM_MOUSEMOVE) {
      InterlockedIncrement(&counting->moves);
    } else if (message != WM_LBUTTONUP && message != WM_RBUTTONUP && message != WM_MBUTTONUP &&
               message != WM_XBUTTONUP) {
      InterlockedIncrement(&counting->clicks);
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK OnUsersKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && !(reinterpret_cast<KBDLLHOOKSTRUCT*>(data)->flags & LLKHF_INJECTED) &&
      (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
    InterlockedIncrement(&counting->keys);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

std::wstring CountedInput(LONG count, const wchar_t* one, const wchar_t* many) {
  return count == 1 ? std::wstring(one) : std::to_wstring(count) + L" " + many;
}
}  // namespace

UserInput::UserInput() {
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ready_) return;
  thread_ = CreateThread(nullptr, 0, Hooks, this, 0, &threadId_);
  if (thread_) WaitForSingleObject(ready_, 10000);
}

UserInput::~UserInput() {
  if (thread_) {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
  }
  if (ready_) CloseHandle(ready_);
}

DWORD WINAPI UserInput::Hooks(void* argument) {
  UserInput& self = *static_cast<UserInput*>(argument);
  counting = &self.counts_;
  // Every input of the machine waits on these hooks before it reaches its window: answered at
  // once, whatever else the machine does, they hold none of it back.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  const HMODULE module = GetModuleHandleW(nullptr);
  const HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, OnUsersMouse, module, 0);
  const HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, OnUsersKey, module, 0);
  self.watching_ = mouse && keyboard;
  // The thread's queue, made before the watch says it is ready, takes the message that ends it.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  SetEvent(self.ready_);
  // Low-level hooks are called through this thread's messages.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  if (mouse) UnhookWindowsHookEx(mouse);
  if (keyboard) UnhookWindowsHookEx(keyboard);
  return 0;
}

UserInput::Count UserInput::SoFar() const {
  Count count;
  count.clicks = InterlockedCompareExchange(&counts_.clicks, 0, 0);
  count.keys = InterlockedCompareExchange(&counts_.keys, 0, 0);
  count.moves = InterlockedCompareExchange(&counts_.moves, 0, 0);
  return count;
}

std::wstring InputBetween(const UserInput::Count& before, const UserInput::Count& after,
                          bool moves) {
  std::wstring told;
  const auto add = [&](LONG count, const wchar_t* one, const wchar_t* many) {
    if (count <= 0) return;
    told += (told.empty() ? L"" : L" and ") + CountedInput(count, one, many);
  };
  add(after.clicks - before.clicks, L"a click", L"clicks");
  add(after.keys - before.keys, L"a key pressed", L"keys pressed");
  if (moves) add(after.moves - before.moves, L"a mouse move", L"mouse moves");
  return told;
}
