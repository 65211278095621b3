#include "press.h"

#include <functional>
#include <vector>

#include "environment_block.h"
#include "posted_click.h"
#include "side_by_side.h"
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

// What the press shows goes as a user would send it away, once it has been up as long as a
// user takes to read it: a message box by its OK, any other window by its close box. Each is
// dismissed once; one that goes by itself before is told so.
class Dismisser {
 public:
  // `main`: the program's window, which the press does not show even where the watch first
  // sees it visible after the click.
  Dismisser(WindowWatch& watch, size_t from, HWND main, DWORD readingMs)
      : watch_(watch), from_(from), main_(main), readingMs_(readingMs) {}
  void DismissNew() {
    const DWORD now = GetTickCount();
    for (size_t i = from_; i < watch_.Shown().size(); ++i) {
      const SeenWindow& seen = watch_.Shown()[i];
      if (seen.handle == main_ || seen.cameAndWent || Knows(seen.handle)) continue;
      if (seenAt_.size() <= i - from_) seenAt_.resize(i - from_ + 1, 0);
      DWORD& since = seenAt_[i - from_];
      if (!since) since = now ? now : 1;
      // Read again at every turn while it shows, as its user goes on reading it, and last just
      // before it is dismissed.
      const bool due = now - since >= readingMs_;
      watch_.ReadAgain(i, due);
      if (!IsWindow(seen.handle)) {
        wentByItself_.push_back(seen.handle);
      } else if (due) {
        PostMessageW(seen.handle, seen.IsMessageBox() ? WM_COMMAND : WM_CLOSE,
                     seen.IsMessageBox() ? IDOK : 0, 0);
        dismissed_.push_back(seen.handle);
      }
    }
  }
  // Every window it has not yet dismissed is gone.
  bool AllGone() const {
    for (size_t i = from_; i < watch_.Shown().size(); ++i) {
      const SeenWindow& seen = watch_.Shown()[i];
      if (seen.handle != main_ && !seen.cameAndWent && IsWindow(seen.handle)) return false;
    }
    return true;
  }
  // A window of the press has been seen.
  bool SawAny() const {
    for (size_t i = from_; i < watch_.Shown().size(); ++i) {
      if (watch_.Shown()[i].handle != main_) return true;
    }
    return false;
  }
  bool WentByItself(HWND window) const {
    for (HWND gone : wentByItself_) {
      if (gone == window) return true;
    }
    return false;
  }

 private:
  bool Knows(HWND window) const {
    for (HWND known : dismissed_) {
      if (known == window) return true;
    }
    return WentByItself(window);
  }

  WindowWatch& watch_;
  size_t from_;
  HWND main_;
  DWORD readingMs_;
  std::vector<DWORD> seenAt_;  // when each was first seen, 0 where not yet
  std::vector<HWND> dismissed_;
  std::vector<HWND> wentByItself_;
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

PressOutcome PressOnce(const std::wstring& program, const Waits& waits, bool watch) {
  PressOutcome outcome;
  outcome.title = DefaultTitle(program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
  std::vector<wchar_t> environment = AsInvoker();
  ContainedProcess process(true, watch);
  if (watch) process.AlsoWatchWhatItStarts();
  // Set before the program starts, so that it tells every window the program makes.
  WindowWatch watch_([&](DWORD processId) { return process.Holds(processId); },
                     [&](DWORD threadId) { return process.ProcessOfThread(threadId); });
  outcome.started =
      process.Start(program, L"\"" + program + L"\"", folder, environment.data(), startup, false);
  if (!outcome.started) {
    outcome.startError = process.StartError();
    return outcome;
  }
  outcome.contained = process.InAJob();
  outcome.watched = process.Watched();
  // Each wait also ends the moment the program crashes or ends.
  const auto over = [&] {
    process.LookAround();
    return process.Crashed() || process.Ended();
  };
  size_t before = 0;
  HWND main = nullptr;
  // What the press showed and started, once it is over, whatever ended it.
  const Dismisser* dismissed = nullptr;
  const auto collect = [&] {
    watch_.Refresh();
    for (size_t i = before; i < watch_.Shown().size(); ++i) {
      if (watch_.Shown()[i].handle == main) continue;
      outcome.windows.push_back(watch_.Shown()[i]);
      outcome.windows.back().wentByItself =
          dismissed && dismissed->WentByItself(outcome.windows.back().handle);
    }
    outcome.processes = process.OthersOfItsJob();
  };
  const auto toldTheEnd = [&] {
    if (process.Crashed()) {
      outcome.crashed = true;
      outcome.crash = process.Crash();
      process.EndAll(waits.end.ms);
      collect();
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
    collect();
    return true;
  };

  HWND button = nullptr;
  // The window may come up before its button: the button is looked for until it is there.
  watch_.WaitUntil(waits.window.ms, [&] {
    main = TopLevelWindowOf(process.Id(), L"TForm1");
    button = main ? TheButtonOf(main) : nullptr;
    return button != nullptr || over();
  });
  if (toldTheEnd()) return outcome;
  outcome.windowFound = button != nullptr;
  outcome.form = main;
  if (!button) {
    outcome.ranOut = WaitText(waits.window);
    return outcome;
  }

  // The press runs the check on the window's thread, so it comes back only when the check has
  // ended: at once where it shows nothing, once its message is dismissed where it shows one.
  // Everything shown from here on is the press's.
  watch_.Mark();
  before = watch_.Shown().size();
  Dismisser dismisser(watch_, before, main, waits.reading.ms);
  dismissed = &dismisser;
  PostedClick click(main, button);
  const auto pressOn = [&] {
    dismisser.DismissNew();
    click.Advance(dismisser.SawAny(), dismisser.AllGone());
    return click.CameBack() || over();
  };
  watch_.WaitUntil(waits.answer.ms, pressOn);
  // A drive that takes a request and never answers holds the window; a minute is more than any
  // disk takes to say who it is.
  if (!click.CameBack() && !over()) watch_.WaitUntil(waits.responsive.ms, pressOn);
  if (toldTheEnd()) return outcome;
  if (!click.CameBack()) {
    outcome.hung = true;
    outcome.clickTaken = click.Taken();
    outcome.ranOut = WaitText(waits.responsive);
    collect();
    return outcome;
  }
  // What it shows a little later, from a message it posted itself during the press, is still
  // the press's.
  watch_.WaitUntil(waits.late.ms, [&] {
    dismisser.DismissNew();
    return over();
  });
  const bool gone = watch_.WaitUntil(waits.dismissal.ms, [&] {
    dismisser.DismissNew();
    return dismisser.AllGone() || over();
  });
  if (toldTheEnd()) return outcome;
  if (!gone) {
    outcome.lingered = true;
    outcome.ranOut = WaitText(waits.dismissal);
    collect();
    return outcome;
  }
  if (!watch_.WaitUntil(waits.responsive.ms, [&] { return over() || Answers(main); })) {
    outcome.hung = true;
    outcome.ranOut = WaitText(waits.responsive);
    collect();
    return outcome;
  }
  if (toldTheEnd()) return outcome;
  // Closed as its user closes it; what it shows on its way out is the press's too.
  PostMessageW(main, WM_CLOSE, 0, 0);
  watch_.WaitUntil(waits.close.ms, [&] {
    dismisser.DismissNew();
    return over();
  });
  if (process.Crashed()) {
    outcome.crashed = true;
    outcome.crash = process.Crash();
  } else if (process.Ended()) {
    outcome.ended = true;
    outcome.exitCode = process.ExitStatus();
    if (!outcome.watched && IsCrashStatus(outcome.exitCode)) {
      outcome.crashed = true;
      outcome.crashStatus = outcome.exitCode;
    }
  } else {
    outcome.ranOut = WaitText(waits.close);
  }
  collect();
  return outcome;
}

Presses PressAsAUserAndWatched(const std::wstring& program, const Waits& waits) {
  Presses presses;
  std::vector<std::function<void()>> works = {
      [&] { presses.asAUser = PressOnce(program, waits, false); },
      [&] { presses.watched = PressOnce(program, waits, true); }};
  SideBySide(works);
  return presses;
}

std::vector<Presses> PressAll(const std::vector<std::wstring>& programs, const Waits& waits) {
  std::vector<Presses> outcomes(programs.size());
  std::vector<std::function<void()>> works;
  for (size_t i = 0; i < programs.size(); ++i) {
    works.push_back([&, i] { outcomes[i] = PressAsAUserAndWatched(programs[i], waits); });
  }
  SideBySide(works);
  return outcomes;
}
