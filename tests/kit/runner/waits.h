// Every wait of the runner, each with its name and length, as the README and the kit's guide
// tell them. KELVORN_KIT_WAIT_SCALE (a whole number from 1 to 20, 1 when unset) multiplies them
// all, for a slow machine: an emulated guest, a first start under an antivirus scan.
#pragma once

#include <windows.h>

#include <string>

struct Wait {
  const wchar_t* name;  // "the window wait"
  DWORD ms;
};

struct Waits {
  DWORD scale = 1;
  Wait window;       // for a pressed program's window with its button: 30 s
  Wait answer;       // for the press to come back, with its message dismissed: 15 s, or
                     // KELVORN_KIT_ANSWER_SECONDS
  Wait late;         // once the press came back, for a window it shows a little later (from a
                     // message it posted itself): 5 s
  Wait reading;      // how long a window shows before the runner dismisses it, as a user reads
                     // it first: 2 s
  Wait dismissal;    // for a window to go once the runner dismissed it: 10 s
  Wait responsive;   // for the window to answer again after the press: 60 s
  Wait close;        // for the program to end once its window is closed: 15 s
  Wait testProgram;  // for a test program to end: 20 minutes
  Wait end;          // for a program the runner ended to be gone: 5 s
};

// The waits for this scale and answer time.
Waits ScaledWaits(DWORD scale, DWORD answerSeconds);

// "30 s (the window wait)", "20 minutes (the test program wait)".
std::wstring WaitText(const Wait& wait);
