#include "message_box.h"

namespace {
std::wstring BoxTextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

std::wstring BoxClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring BoxQuoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

struct Reading {
  HWND box;
  BoxParts* parts;
};

BOOL CALLBACK ReadControl(HWND control, LPARAM lParam) {
  const auto* reading = reinterpret_cast<Reading*>(lParam);
  // Only what the user can see: Wine's box holds a hidden button of every kind.
  if (!IsWindowVisible(control)) return TRUE;
  BoxParts& parts = *reading->parts;
  const std::wstring name = BoxClassOf(control);
  if (lstrcmpiW(name.c_str(), L"Static") == 0) {
    if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      // A message box keeps its icon's place even without one: only one it holds is shown.
      DWORD_PTR icon = 0;
      if (SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 1000, &icon) && icon) {
        parts.icon = true;
      }
    } else {
      const std::wstring text = BoxTextOf(control);
      if (!text.empty()) parts.texts.push_back(text);
    }
  } else if (lstrcmpiW(name.c_str(), L"Button") == 0) {
    parts.buttons.push_back({GetDlgCtrlID(control), BoxTextOf(control)});
  } else {
    parts.others.push_back(name);
  }
  return TRUE;
}

std::wstring ButtonNames(const std::vector<BoxButton>& buttons) {
  std::wstring names;
  for (const BoxButton& button : buttons) {
    names += (names.empty() ? L"" : L", ") + BoxQuoted(button.text);
  }
  return names;
}
}  // namespace

BoxParts ReadBox(HWND window) {
  BoxParts parts;
  parts.className = BoxClassOf(window);
  parts.caption = BoxTextOf(window);
  parts.owner = GetWindow(window, GW_OWNER);
  parts.ownerTakesInput = parts.owner && IsWindowEnabled(parts.owner);
  Reading reading{window, &parts};
  EnumChildWindows(window, ReadControl, reinterpret_cast<LPARAM>(&reading));
  const HWND ok = GetDlgItem(window, IDOK);
  parts.okTakesInput = !ok || !IsWindowVisible(ok) || IsWindowEnabled(ok);
  RECT place = {};
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  const HMONITOR on =
      GetWindowRect(window, &place) ? MonitorFromRect(&place, MONITOR_DEFAULTTONULL) : nullptr;
  parts.withinWorkArea = on && GetMonitorInfoW(on, &monitor) && place.left >= monitor.rcWork.left &&
                         place.top >= monitor.rcWork.top && place.right <= monitor.rcWork.right &&
                         place.bottom <= monitor.rcWork.bottom;
  return parts;
}

bool SameBox(const BoxParts& one, const BoxParts& other) {
  return one.className == other.className && one.caption == other.caption &&
         one.texts == other.texts && one.buttons == other.buttons && one.others == other.others &&
         one.icon == other.icon && one.owner == other.owner &&
         one.ownerTakesInput == other.ownerTakesInput && one.okTakesInput == other.okTakesInput &&
         one.withinWorkArea == other.withinWorkArea;
}

namespace {
// What the system's own message box names its OK: learnt once, before any box is judged.
std::wstring learntOk;
thread_local std::wstring* reading = nullptr;

LRESULT CALLBACK ReadOwnBox(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && reading) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    if (const HWND ok = GetDlgItem(box, IDOK)) *reading = BoxTextOf(ok);
    reading = nullptr;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::wstring NamedByUser32() {
  // User32's own names for a message box's buttons, where it has them (Windows Vista and
  // later; neither Windows XP nor Wine); looked up, since no header declares it before Vista's
  // SDK.
  using GetString = LPCWSTR(WINAPI*)(UINT);
  const auto get = reinterpret_cast<GetString>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "MB_GetString")));
  const LPCWSTR ok = get ? get(IDOK - 1) : nullptr;
  return ok && *ok ? ok : L"";
}
}  // namespace

std::wstring LearnSystemOkText() {
  if (!learntOk.empty()) return learntOk;
  // Every Windows names it where its user reads it: on a box of the system's own, shown here
  // for a moment and dismissed at once.
  std::wstring text;
  reading = &text;
  if (const HHOOK hook = SetWindowsHookExW(WH_CBT, ReadOwnBox, nullptr, GetCurrentThreadId())) {
    MessageBoxW(nullptr, L"Reading the name the system gives OK.", L"Kelvorn's tests",
                MB_OK | MB_SETFOREGROUND);
    UnhookWindowsHookEx(hook);
  }
  reading = nullptr;
  if (text.empty()) text = NamedByUser32();
  learntOk = text.empty() ? L"OK" : text;
  return learntOk;
}

std::wstring SystemOkText() {
  return LearnSystemOkText();
}

std::vector<std::wstring> NotTheMessageBox(const BoxParts& box, HWND owner,
                                           const std::wstring& caption, const std::wstring& text) {
  std::vector<std::wstring> faults;
  if (box.className != L"#32770") {
    faults.push_back(L"it is a window of class " + BoxQuoted(box.className) +
                     L", not the system's message box");
  }
  if (box.caption != caption) faults.push_back(L"it is captioned " + BoxQuoted(box.caption));
  if (box.texts.size() != 1 || box.texts[0] != text) {
    std::wstring said;
    for (const std::wstring& shown : box.texts)
      said += (said.empty() ? L"" : L", ") + BoxQuoted(shown);
    faults.push_back(box.texts.empty() ? std::wstring(L"it says nothing") : L"it says " + said);
  }
  if (box.buttons.size() != 1 || box.buttons[0].id != IDOK ||
      box.buttons[0].text != SystemOkText()) {
    faults.push_back(box.buttons.empty() ? std::wstring(L"it has no button")
                                         : L"it has the buttons " + ButtonNames(box.buttons) +
                                               L", not " + BoxQuoted(SystemOkText()) + L" alone");
  }
  for (const std::wstring& other : box.others) {
    faults.push_back(L"it shows a control of class " + BoxQuoted(other));
  }
  if (box.icon) faults.push_back(L"it shows an icon");
  if (!box.okTakesInput) faults.push_back(L"its OK is disabled");
  if (!box.withinWorkArea) {
    faults.push_back(
        L"it lies outside the work area of every monitor, where its user cannot see "
        L"it all");
  }
  if (!box.owner) {
    faults.push_back(L"it is owned by no window, so its window takes input under it");
  } else if (box.owner != owner) {
    faults.push_back(L"it is owned by another window than the program's");
  } else if (box.ownerTakesInput) {
    faults.push_back(L"its window takes input while it shows");
  }
  return faults;
}

std::wstring DescribedBox(const BoxParts& box) {
  std::wstring said;
  for (const std::wstring& text : box.texts) said += (said.empty() ? L"" : L", ") + BoxQuoted(text);
  if (box.className != L"#32770") {
    return L"a window of class " + BoxQuoted(box.className) + L" captioned " +
           BoxQuoted(box.caption) + (said.empty() ? L"" : L" saying " + said);
  }
  std::wstring described = L"a message box captioned " + BoxQuoted(box.caption) + L" saying " +
                           (said.empty() ? std::wstring(L"nothing") : said) +
                           (box.icon ? L" with an icon" : L" with no icon");
  if (box.buttons.size() != 1 || box.buttons[0].id != IDOK) {
    described += box.buttons.empty() ? std::wstring(L", no button")
                                     : L", the buttons " + ButtonNames(box.buttons);
  }
  return described;
}
