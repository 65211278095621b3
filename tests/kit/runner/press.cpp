#include "press.h"

#include "tests/desktop.h"

namespace {
struct Search {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindChild(HWND child, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (lstrcmpiW(name, search->className) == 0 && IsWindowVisible(child)) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        lstrcmpiW(name, L"Static") == 0) {
      return TRUE;  // the message's icon, not its text
    }
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

HWND ChildOf(HWND parent, const wchar_t* className) {
  Search search{className, nullptr};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

}  // namespace

PressOutcome PressOnce(const std::wstring& program, DWORD answerWaitMs) {
  PressOutcome outcome;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::wstring commandLine = L"\"" + program + L"\"";
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
  outcome.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, folder.c_str(), &startup, &process) != FALSE;
  if (!outcome.started) {
    outcome.startError = GetLastError();
    return outcome;
  }
  HWND main = nullptr;
  outcome.windowFound = WaitUntil(30000, [&] {
    main = TopLevelWindowOf(process.dwProcessId, L"TForm1");
    return main != nullptr;
  });
  HWND button = main ? ChildOf(main, L"Button") : nullptr;
  if (button) {
    // The press runs the check on the window's thread, so the click comes back only when the
    // check has ended: at once where it shows nothing, after the message where it shows one.
    DWORD_PTR ignored = 0;
    const bool ended =
        SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 3000, &ignored) != 0;
    HWND dialog = TopLevelWindowOf(process.dwProcessId, L"#32770");
    if (!ended) {
      WaitUntil(answerWaitMs, [&] {
        dialog = TopLevelWindowOf(process.dwProcessId, L"#32770");
        return dialog != nullptr;
      });
    }
    if (dialog) {
      outcome.message = true;
      outcome.caption = TextOf(dialog);
      if (HWND label = ChildOf(dialog, L"Static")) outcome.text = TextOf(label);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      WaitUntil(10000, [&] { return !IsWindow(dialog); });
    }
    // A drive that takes a request and never answers holds the window; a minute is more than
    // any disk takes to say who it is.
    outcome.hung = !WaitUntil(60000, [&] { return Answers(main); });
    if (!outcome.hung) PostMessageW(main, WM_CLOSE, 0, 0);
  } else {
    outcome.windowFound = false;
  }
  if (WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0) {
    outcome.ended = GetExitCodeProcess(process.hProcess, &outcome.exitCode) != FALSE;
  } else {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return outcome;
}
