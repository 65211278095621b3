#include "press.h"

#include <vector>

#include "environment_block.h"
#include "statuses.h"
#include "tests/desktop.h"

namespace {
// The button the form describes: its first control, captioned "Check VM".
constexpr int kButtonId = 1;
const wchar_t kButtonCaption[] = L"Check VM";

HWND TheButtonOf(HWND main) {
  const HWND button = GetDlgItem(main, kButtonId);
  if (!button || !IsWindowVisible(button)) return nullptr;
  wchar_t name[16] = {};
  GetClassNameW(button, name, 16);
  if (lstrcmpiW(name, L"Button") != 0 || WindowTextOf(button) != kButtonCaption) return nullptr;
  return button;
}

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

// This program's environment, with the one entry that makes a program that asks for the
// highest rights its user has run with the runner's own instead, as the end-to-end tests start
// it: Windows refuses to start it from an unelevated run otherwise (error 740).
std::vector<wchar_t> AsInvoker() {
  wchar_t* inherited = GetEnvironmentStringsW();
  std::vector<wchar_t> block = EnvironmentBlock(inherited, {L"__COMPAT_LAYER=RunAsInvoker"});
  FreeEnvironmentStringsW(inherited);
  return block;
}

void CALLBACK ClickReturned(HWND, UINT, ULONG_PTR returned, LRESULT) {
  *reinterpret_cast<bool*>(returned) = true;
}

// What the press shows goes as a user would send it away: a message box by its OK, any other
// window by its close box. Each is dismissed once.
class Dismisser {
 public:
  // `main`: the program's window, which the press does not show even where the watch first
  // sees it visible after the click.
  Dismisser(const WindowWatch& watch, size_t from, HWND main)
      : watch_(watch), next_(from), main_(main) {}
  void DismissNew() {
    for (; next_ < watch_.Shown().size(); ++next_) {
      const SeenWindow& seen = watch_.Shown()[next_];
      if (seen.handle == main_) continue;
      PostMessageW(seen.handle, seen.IsMessageBox() ? WM_COMMAND : WM_CLOSE,
                   seen.IsMessageBox() ? IDOK : 0, 0);
      dismissed_.push_back(seen.handle);
    }
  }
  bool AllGone() const {
    for (HWND window : dismissed_) {
      if (IsWindow(window)) return false;
    }
    return true;
  }

 private:
  const WindowWatch& watch_;
  size_t next_;
  HWND main_;
  std::vector<HWND> dismissed_;
};
}  // namespace

std::wstring DefaultTitle(const std::wstring& program) {
  std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.find(L'.'));
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] >= L'A' && name[i] <= L'Z') name[i] = static_cast<wchar_t>(name[i] - L'A' + L'a');
  }
  return name;
}

PressOutcome PressOnce(const std::wstring& program, const Waits& waits) {
  PressOutcome outcome;
  outcome.title = DefaultTitle(program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
  std::vector<wchar_t> environment = AsInvoker();
  ContainedProcess process;
  // Set before the program starts, so that it tells every window the program makes.
  WindowWatch watch([&](DWORD processId) { return process.Holds(processId); });
  outcome.started =
      process.Start(program, L"\"" + program + L"\"", folder, environment.data(), startup, false);
  if (!outcome.started) {
    outcome.startError = process.StartError();
    return outcome;
  }
  outcome.contained = process.InAJob();
  outcome.watched = process.Watched();
  // Each wait also ends the moment the program crashes or ends.
  const auto over = [&] { return process.Crashed() || process.Ended(); };
  const auto toldTheEnd = [&] {
    if (process.Crashed()) {
      outcome.crashed = true;
      outcome.crash = process.Crash();
      process.EndAll(waits.end.ms);
      return true;
    }
    if (!process.Ended()) return false;
    const DWORD status = process.ExitStatus();
    // Unwatched, a crash shows only in the status it ended on.
    if (!outcome.watched && IsCrashStatus(status)) {
      outcome.crashed = true;
      outcome.crashStatus = status;
    } else {
      outcome.endedEarly = true;
      outcome.earlyStatus = status;
    }
    return true;
  };

  HWND main = nullptr;
  HWND button = nullptr;
  // The window may come up before its button: the button is looked for until it is there.
  watch.WaitUntil(waits.window.ms, [&] {
    main = TopLevelWindowOf(process.Id(), L"TForm1");
    button = main ? TheButtonOf(main) : nullptr;
    return button != nullptr || over();
  });
  if (toldTheEnd()) return outcome;
  outcome.windowFound = button != nullptr;
  if (!button) {
    outcome.ranOut = WaitText(waits.window);
    return outcome;
  }

  // The press runs the check on the window's thread, so the click comes back only when the
  // check has ended: at once where it shows nothing, once its message is dismissed where it
  // shows one. Everything shown from here on is the press's.
  watch.Refresh();
  const size_t before = watch.Shown().size();
  Dismisser dismisser(watch, before, main);
  bool returned = false;
  SendMessageCallbackW(button, BM_CLICK, 0, 0, ClickReturned,
                       reinterpret_cast<ULONG_PTR>(&returned));
  watch.WaitUntil(waits.answer.ms, [&] {
    dismisser.DismissNew();
    return returned || over();
  });
  // A drive that takes a request and never answers holds the window; a minute is more than any
  // disk takes to say who it is.
  if (!returned && !over()) {
    watch.WaitUntil(waits.responsive.ms, [&] {
      dismisser.DismissNew();
      return returned || over();
    });
  }
  if (toldTheEnd()) return outcome;
  if (!returned) {
    outcome.hung = true;
    outcome.ranOut = WaitText(waits.responsive);
    return outcome;
  }
  // What it shows a little later, from a message it posted itself during the press, is still
  // the press's.
  watch.WaitUntil(waits.late.ms, [&] {
    dismisser.DismissNew();
    return over();
  });
  const bool gone = watch.WaitUntil(waits.dismissal.ms, [&] {
    dismisser.DismissNew();
    return dismisser.AllGone() || over();
  });
  for (size_t i = before; i < watch.Shown().size(); ++i) {
    if (watch.Shown()[i].handle != main) outcome.windows.push_back(watch.Shown()[i]);
  }
  if (toldTheEnd()) return outcome;
  if (!gone) {
    outcome.lingered = true;
    outcome.ranOut = WaitText(waits.dismissal);
    return outcome;
  }
  if (!watch.WaitUntil(waits.responsive.ms, [&] { return over() || Answers(main); })) {
    outcome.hung = true;
    outcome.ranOut = WaitText(waits.responsive);
    return outcome;
  }
  if (toldTheEnd()) return outcome;
  PostMessageW(main, WM_CLOSE, 0, 0);
  watch.WaitUntil(waits.close.ms, over);
  if (process.Crashed()) {
    outcome.crashed = true;
    outcome.crash = process.Crash();
    return outcome;
  }
  if (process.Ended()) {
    outcome.ended = true;
    outcome.exitCode = process.ExitStatus();
  } else {
    outcome.ranOut = WaitText(waits.close);
  }
  return outcome;
}
