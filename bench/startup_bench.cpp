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
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: startup_bench RUNS PROGRAM...\n");
    return 2;
  }
  const int runs = _wtoi(argv[1]);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (int program = 2; program < argc; ++program) {
    std::vector<double> startMs;
    std::vector<double> peakKb;
    for (int run = 0; run < runs; ++run) {
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process = {};
      LARGE_INTEGER begin, shown;
      QueryPerformanceCounter(&begin);
      if (!CreateProcessW(argv[program], nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls\n", argv[program]);
        return 1;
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
      startMs.push_back(1000.0 * (shown.QuadPart - begin.QuadPart) / frequency.QuadPart);
      peakKb.push_back(memory.PeakWorkingSetSize / 1024.0);
    }
    std::wprintf(L"%ls\t%.1f\t%.0f\n", argv[program], Median(startMs), Median(peakKb));
  }
  return 0;
}
