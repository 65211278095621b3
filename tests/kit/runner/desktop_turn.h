// One kit at a time on a desktop for the test programs whose windows take the keyboard and the
// focus: a second kit on the same desktop waits for the first's such runs to end, and says so,
// where both at once would fail good builds with faults of focus and keyboard that neither
// program has. Held by a mutex of the session named after the desktop, which Windows hands on
// when its holder ends however it ends.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class DesktopTurn {
 public:
  DesktopTurn();
  ~DesktopTurn();
  DesktopTurn(const DesktopTurn&) = delete;
  DesktopTurn& operator=(const DesktopTurn&) = delete;

  // Waits up to `waitMs` for the desktop, calling `waiting` once where another kit has it.
  // False where it was not had: the other kit kept it, or Windows gave no mutex (`Refusal`).
  bool Take(DWORD waitMs, const std::function<void()>& waiting);
  void Give();
  // Why the desktop was not had, for the results.
  const std::wstring& Refusal() const { return refusal_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
  std::wstring refusal_;
};
