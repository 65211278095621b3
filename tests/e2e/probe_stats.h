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
  // The font of the pressed button as the probe's own process reads it at the latest press
  // (Wine answers WM_GETFONT from another process with nothing).
  LOGFONTW buttonFont;
  // Measured at the start of each press, i.e. after the one before it has ended; the handles at
  // the hundredth press and every hundredth after it (indexes 99, 199, ...), 0 at the others.
  static constexpr int kHandlesEvery = 100;
  DWORD handleCount[kMaxPresses];
  SIZE_T privateBytes[kMaxPresses];
  SIZE_T workingSet[kMaxPresses];
};

inline void ProbeStatsName(DWORD processId, wchar_t* name, size_t capacity) {
  _snwprintf(name, capacity, L"Local\\KelvornProbeStats-%lu", processId);
  name[capacity - 1] = 0;
}

// A running probe's stats, mapped for reading once the probe has published them (at its first
// press); null until then.
class ProbeStatsView {
 public:
  ProbeStatsView() = default;
  ~ProbeStatsView() {
    if (stats_) UnmapViewOfFile(stats_);
    if (mapping_) CloseHandle(mapping_);
  }
  ProbeStatsView(const ProbeStatsView&) = delete;
  ProbeStatsView& operator=(const ProbeStatsView&) = delete;

  // True once the stats of the probe with this process id could be mapped.
  bool Open(DWORD processId) {
    if (stats_) return true;
    wchar_t name[64];
    ProbeStatsName(processId, name, 64);
    mapping_ = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (!mapping_) return false;
    stats_ = static_cast<const ProbeStats*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
    return stats_ != nullptr;
  }
  const ProbeStats* operator->() const { return stats_; }

 private:
  HANDLE mapping_ = nullptr;
  const ProbeStats* stats_ = nullptr;
};
