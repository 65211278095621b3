/*
 * Builds the table of waits from one scale factor and words a wait for the results. Lengths are
 * held in milliseconds, whichever unit they are given in.
 */
#include "waits.h"

namespace {
Wait Scaled(const wchar_t* name, DWORD seconds, DWORD scale) {
  return {name, seconds * scale * 1000};
}
Wait ScaledMs(const wchar_t* name, DWORD ms, DWORD scale) {
  return {name, ms * scale};
}
}  // namespace

Waits ScaledWaits(DWORD scale, DWORD answerSeconds) {
  Waits waits;
  waits.scale = scale;
  waits.window = Scaled(L"the window wait", 30, scale);
  waits.answer = Scaled(L"the answer time", answerSeconds, scale);
  waits.late = Scaled(L"the late-window wait", 5, scale);
  waits.reading = ScaledMs(L"the reading time", 2000, scale);
  waits.dismissal = Scaled(L"the dismissal wait", 10, scale);
  waits.responsive = Scaled(L"the answering-again wait", 60, scale);
  waits.close = Scaled(L"the close wait", 15, scale);
  // The longest wait: at scale 20 it is 1200 * 20 * 1000 = 24,000,000 ms, well within a DWORD.
  waits.testProgram = Scaled(L"the test program wait", 20 * 60, scale);
  waits.end = Scaled(L"the end wait", 5, scale);
  return waits;
}

std::wstring WaitText(const Wait& wait) {
  const DWORD seconds = wait.ms / 1000;
  // Minutes are used only from two whole minutes up: 1200 s reads "20 minutes", while 60 s and 150
  // s stay in seconds.
  std::wstring length = seconds >= 120 && seconds % 60 == 0
                            ? std::to_wstring(seconds / 60) + L" minutes"
                            : std::to_wstring(seconds) + L" s";
  // A part second replaces that wording, cut to a tenth and not rounded: 2550 ms reads "2.5 s".
  if (wait.ms % 1000) {
    length = std::to_wstring(seconds) + L"." + std::to_wstring(wait.ms % 1000 / 100) + L" s";
  }
  return length + L" (" + wait.name + L")";
}
