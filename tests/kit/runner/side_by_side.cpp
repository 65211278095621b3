/*
 * Starts a thread for each work and returns only when all have ended, so the pointers into works
 * stay good meanwhile; a work whose thread cannot be created runs at once on the calling thread.
 */
#include "side_by_side.h"

#include <windows.h>

namespace {
DWORD WINAPI RunWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}
}  // namespace

void SideBySide(std::vector<std::function<void()>>& works) {
  std::vector<HANDLE> threads;
  for (std::function<void()>& work : works) {
    HANDLE thread = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
    if (!thread) work();
    threads.push_back(thread);
  }
  for (HANDLE thread : threads) {
    if (!thread) continue;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}
