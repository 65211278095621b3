// Starts each program given on the command line a number of times and reports, per program, the
// median time from process start to its first visible window and its peak working set.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {
struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Sample {
  double startMs;
  double peakKb;
};

// One start-up: from CreateProcess to the program's first visible window, then its peak working
// set once it has settled; the program is closed again before this returns.
bool StartOnce(const wchar_t* program, Sample& sample) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  LARGE_INTEGER frequency, begin, shown;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  if (!CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fwprintf(stderr, L"cannot start %ls\n", program);
    return false;
  }
  Search search{process.dwProcessId, nullptr};
  while (!search.found) {
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(1);
  }
  QueryPerformanceCounter(&shown);
  Sleep(200);  // let it settle before its memory is read
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  sample.startMs = 1000.0 * (shown.QuadPart - begin.QuadPart) / frequency.QuadPart;
  sample.peakKb = memory.PeakWorkingSetSize / 1024.0;
  return true;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: startup_bench RUNS PROGRAM...\n");
    return 2;
  }
  const int runs = _wtoi(argv[1]);
  const int programs = argc - 2;
  std::vector<std::vector<double>> startMs(programs), peakKb(programs);
  // One start of each first, uncounted, so that no program pays alone for a cold file cache; then
  // the programs take turns, so that whatever else the machine does falls on all of them alike.
  for (int round = -1; round < runs; ++round) {
    for (int program = 0; program < programs; ++program) {
      Sample sample;
      if (!StartOnce(argv[program + 2], sample)) return 1;
      if (round < 0) continue;
      startMs[program].push_back(sample.startMs);
      peakKb[program].push_back(sample.peakKb);
    }
  }
  for (int program = 0; program < programs; ++program) {
    std::wprintf(L"%ls\t%.1f\t%.0f\n", argv[program + 2], Median(startMs[program]),
                 Median(peakKb[program]));
  }
  return 0;
}
