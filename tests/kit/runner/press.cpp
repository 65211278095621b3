#include "press.h"

#include <vector>

#include "contained.h"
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
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), length + 1));
  return text;
}

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

// This program's environment, and the one entry that makes a program that asks for the highest
// rights its user has run with the runner's own instead, as the end-to-end tests start it:
// Windows refuses to start it from an unelevated run otherwise (error 740).
std::vector<wchar_t> AsInvoker() {
  std::vector<wchar_t> block;
  wchar_t* inherited = GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; *entry; entry += lstrlenW(entry) + 1) {
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry, 15, L"__COMPAT_LAYER=", 15) ==
        CSTR_EQUAL) {
      continue;
    }
    block.insert(block.end(), entry, entry + lstrlenW(entry) + 1);
  }
  FreeEnvironmentStringsW(inherited);
  const std::wstring invoker = L"__COMPAT_LAYER=RunAsInvoker";
  block.insert(block.end(), invoker.c_str(), invoker.c_str() + invoker.size() + 1);
  block.push_back(0);
  return block;
}
}  // namespace

PressOutcome PressOnce(const std::wstring& program, DWORD answerWaitMs) {
  PressOutcome outcome;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
  std::vector<wchar_t> environment = AsInvoker();
  ContainedProcess process;
  outcome.started =
      process.Start(program, L"\"" + program + L"\"", folder, environment.data(), startup, false);
  if (!outcome.started) {
    outcome.startError = process.StartError();
    return outcome;
  }
  outcome.contained = process.InAJob();
  // Each wait also ends the moment the program does.
  const auto crashed = [&] {
    if (!process.Ended()) return false;
    outcome.crashed = true;
    outcome.crashStatus = process.ExitStatus();
    return true;
  };

  HWND main = nullptr;
  WaitUntil(30000, [&] {
    main = TopLevelWindowOf(process.Id(), L"TForm1");
    return main != nullptr || crashed();
  });
  const HWND button = main ? ChildOf(main, L"Button") : nullptr;
  outcome.windowFound = button != nullptr;
  if (!button || outcome.crashed) return outcome;

  // The press runs the check on the window's thread, so the click comes back only when the
  // check has ended: at once where it shows nothing, after the message where it shows one.
  DWORD_PTR ignored = 0;
  const bool returned =
      SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 3000, &ignored) != 0;
  HWND dialog = TopLevelWindowOf(process.Id(), L"#32770");
  if (!returned && !dialog) {
    WaitUntil(answerWaitMs, [&] {
      dialog = TopLevelWindowOf(process.Id(), L"#32770");
      return dialog != nullptr || crashed();
    });
  }
  if (outcome.crashed || crashed()) return outcome;
  if (dialog) {
    outcome.message = true;
    outcome.caption = TextOf(dialog);
    if (HWND label = ChildOf(dialog, L"Static")) outcome.text = TextOf(label);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    WaitUntil(10000, [&] { return !IsWindow(dialog) || crashed(); });
    if (outcome.crashed) return outcome;
  }
  // A drive that takes a request and never answers holds the window; a minute is more than
  // any disk takes to say who it is.
  const bool answers = WaitUntil(60000, [&] { return crashed() || Answers(main); });
  if (outcome.crashed) return outcome;
  outcome.hung = !answers;
  if (outcome.hung) return outcome;
  PostMessageW(main, WM_CLOSE, 0, 0);
  if (process.WaitForEnd(15000)) {
    outcome.ended = true;
    outcome.exitCode = process.ExitStatus();
  }
  return outcome;
}
