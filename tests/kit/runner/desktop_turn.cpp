#include "desktop_turn.h"

namespace {
std::wstring DesktopName() {
  wchar_t name[256] = L"";
  DWORD needed = 0;
  if (!GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name,
                                 sizeof name, &needed)) {
    lstrcpyW(name, L"Default");
  }
  return name;
}
}  // namespace

DesktopTurn::DesktopTurn() {
  // Windows' names may not hold a backslash; a desktop's name holds none.
  const std::wstring name = L"Local\\Kelvorn-kit-desktop-" + DesktopName();
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex_ && GetLastError() == ERROR_ACCESS_DENIED) {
    // Made by a kit with other rights: waited on all the same, as far as Windows lets.
    mutex_ = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  }
  if (!mutex_) {
    refusal_ = L"Windows gave no mark for the desktop (error " + std::to_wstring(GetLastError()) +
               L"), so another kit on it could not be waited for";
  }
}

DesktopTurn::~DesktopTurn() {
  Give();
  if (mutex_) CloseHandle(mutex_);
}

bool DesktopTurn::Take(DWORD waitMs, const std::function<void()>& waiting) {
  if (!mutex_) return false;
  DWORD got = WaitForSingleObject(mutex_, 0);
  if (got == WAIT_TIMEOUT) {
    waiting();
    got = WaitForSingleObject(mutex_, waitMs);
  }
  // A kit that ended holding it (killed half way) hands it on as abandoned: it is free.
  held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
  if (!held_) {
    refusal_ = L"another kit on this desktop kept it for longer than " +
               std::to_wstring(waitMs / 60000) + L" minutes";
  }
  return held_;
}

void DesktopTurn::Give() {
  if (held_) ReleaseMutex(mutex_);
  held_ = false;
}
