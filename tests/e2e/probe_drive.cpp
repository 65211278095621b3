// The drive stand-in of the probe build, a copy of Kelvorn made for the end-to-end tests only.
// Its answer comes from the environment the test starts it with:
//   KELVORN_PROBE_CYCLE    steps separated by '|', one a press, round and round: the identity
//                          text to answer with (bytes 8 on of the data), or "!open" or
//                          "!request" for a press whose open or request fails
// The message dialog is the real one. What the stand-in saw is published as ProbeStats.
#include <windows.h>
#include <psapi.h>

#include <cstring>

#include "probe_stats.h"

#include "check/drive_io.h"
#include "check/inquiry_block.h"
#include "vcl/show_message.h"

namespace {
ProbeStats* stats = nullptr;

ProbeStats& Stats() {
  if (!stats) {
    wchar_t name[64];
    ProbeStatsName(GetCurrentProcessId(), name, 64);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(ProbeStats), name);
    stats = static_cast<ProbeStats*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  }
  return *stats;
}

// This press's step: the identity to answer with, or "!open" / "!request".
char step[64];

void ChooseStep() {
  char cycle[1024];
  const DWORD length = GetEnvironmentVariableA("KELVORN_PROBE_CYCLE", cycle, sizeof cycle);
  if (length == 0 || length >= sizeof cycle) {
    step[0] = 0;
    return;
  }
  int steps = 1;
  for (DWORD i = 0; i < length; ++i) steps += cycle[i] == '|';
  int wanted = Stats().presses % steps;
  const char* start = cycle;
  while (wanted-- > 0) start = std::strchr(start, '|') + 1;
  const char* end = std::strchr(start, '|');
  const size_t size = end ? static_cast<size_t>(end - start) : std::strlen(start);
  const size_t kept = size < sizeof step - 1 ? size : sizeof step - 1;
  std::memcpy(step, start, kept);
  step[kept] = 0;
}

bool StepIs(const char* failure) {
  return lstrcmpiA(step, failure) == 0;
}

BOOL CALLBACK NoteButtonFontOf(HWND window, LPARAM) {
  const HWND button = FindWindowExW(window, nullptr, L"Button", nullptr);
  if (!button) return TRUE;
  if (const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0))) {
    GetObjectW(font, sizeof(LOGFONTW), &Stats().buttonFont);
  }
  return FALSE;
}

// The process's open kernel handles, found by asking about each handle value in turn: Wine does
// not answer GetProcessHandleCount. Handle values are multiples of four, handed out lowest
// first, and this program holds a few dozen.
DWORD CountOpenHandles() {
  DWORD count = 0;
  for (ULONG_PTR value = 4; value < 0x1000; value += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}
}  // namespace

namespace drive_io {
HANDLE Open(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  ProbeStats& seen = Stats();
  ChooseStep();
  EnumThreadWindows(GetCurrentThreadId(), NoteButtonFontOf, 0);
  if (seen.presses < ProbeStats::kMaxPresses) {
    // A count asks about a thousand handle values one by one, a call to Wine's server each: at
    // every press it took a third of a long run's time.
    if (seen.presses % ProbeStats::kHandlesEvery == ProbeStats::kHandlesEvery - 1) {
      seen.handleCount[seen.presses] = CountOpenHandles();
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    seen.privateBytes[seen.presses] = memory.PagefileUsage;
    seen.workingSet[seen.presses] = memory.WorkingSetSize;
  }
  if (StepIs("!open")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // A real kernel handle, so that the program's handle count shows what it keeps open.
  HANDLE drive = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ++seen.opens;
  if (++seen.openNow > seen.maxOpen) seen.maxOpen = seen.openNow;
  return drive;
}

BOOL Control(HANDLE device, DWORD, LPVOID in, DWORD, LPVOID, DWORD, LPDWORD returned,
             LPOVERLAPPED) {
  ++Stats().presses;
  if (device == INVALID_HANDLE_VALUE || StepIs("!request")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto* header = static_cast<TScsiPassThroughDirect*>(in);
  auto* data = static_cast<uint8_t*>(header->DataBuffer);
  const size_t length = std::strlen(step);
  data[0] = 0x00;  // a disk
  data[4] = 0x1F;  // 36 bytes in all
  std::memcpy(data + 8, step, length < 56 ? length : 56);
  if (returned) *returned = sizeof(TScsiPassThroughDirect);
  return TRUE;
}

BOOL Close(HANDLE handle) {
  ++Stats().closes;
  --Stats().openNow;
  return CloseHandle(handle);
}

void Show(const char* text) {
  ++Stats().shows;
  ShowMessage(text);
}
}  // namespace drive_io
