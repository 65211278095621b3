// What the probe's drive stand-in tells the tests about itself, through shared memory named after
// the probe's process id.
#pragma once

#include <windows.h>

#include <cstdio>

struct ProbeStats {
  static constexpr int kMaxPresses = 2048;
  LONG presses;  // requests the check sent
  LONG opens;    // drive opens that succeeded
  LONG closes;   // drive handles closed
  LONG openNow;  // drive handles open at this moment
  LONG maxOpen;  // the most that were ever open at once
  LONG shows;    // messages shown
  // Measured at the start of each press, i.e. after the one before it has ended.
  DWORD handleCount[kMaxPresses];
  SIZE_T privateBytes[kMaxPresses];
  SIZE_T workingSet[kMaxPresses];
};

inline void ProbeStatsName(DWORD processId, wchar_t* name, size_t capacity) {
  _snwprintf(name, capacity, L"Local\\KelvornProbeStats-%lu", processId);
  name[capacity - 1] = 0;
}
