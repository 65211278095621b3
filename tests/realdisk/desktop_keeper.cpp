// The real-disk guest's keeper of its one Wine desktop, started before anything else there and
// kept running until the guest is done, so that every run of the driver and of the kits finds
// the same desktop, drawn by explorer.exe.
//
// Under Wine, the first program that needs a desktop starts explorer.exe and waits ten seconds
// at the most for it; past that, Wine makes a bare desktop window that nobody draws, and keeps it
// for as long as the desktop is in use: no program's window is then ever shown. On the guest's
// emulated processor explorer can take longer than that. So the keeper starts explorer itself,
// waits for it with no limit of its own (the guest has one), and only then asks for the desktop.
//
// It prints "desktop ready" when explorer's desktop is up, and stays. Where the desktop is not
// explorer's, it says so, ends explorer and exits with status 1, so that the guest can try again
// once the desktop has closed. Under Wine only: on Windows the desktop is always there.
#include <windows.h>

#include <cstdio>

namespace {

const wchar_t kExplorer[] = L"C:\\windows\\system32\\explorer.exe";

// The desktop window's process, once explorer has made it.
DWORD DesktopOwner() {
  DWORD owner = 0;
  GetWindowThreadProcessId(GetDesktopWindow(), &owner);
  return owner;
}

LRESULT CALLBACK KeeperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main() {
  wchar_t command[] = L"\"C:\\windows\\system32\\explorer.exe\" /desktop";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION explorer = {};
  const DWORD started = GetTickCount();
  if (!CreateProcessW(kExplorer, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &explorer)) {
    std::printf("explorer.exe did not start (error %lu)\n", GetLastError());
    return 1;
  }
  CloseHandle(explorer.hThread);
  const DWORD idle = WaitForInputIdle(explorer.hProcess, INFINITE);
  const DWORD owner = DesktopOwner();
  if (idle != 0 || owner != explorer.dwProcessId) {
    std::printf(
        "the desktop came up bare: explorer.exe (process %lu) %s, the desktop window "
        "belongs to process %lu\n",
        explorer.dwProcessId, idle == 0 ? "took input" : "never took input", owner);
    TerminateProcess(explorer.hProcess, 1);
    CloseHandle(explorer.hProcess);
    return 1;
  }
  std::printf("desktop ready: explorer.exe (process %lu) took input after %lu ms\n",
              explorer.dwProcessId, GetTickCount() - started);
  std::fflush(stdout);

  // A window of the keeper's own, which no one sees, holds the desktop in use between runs.
  WNDCLASSW keeperClass = {};
  keeperClass.lpfnWndProc = KeeperProc;
  keeperClass.hInstance = GetModuleHandleW(nullptr);
  keeperClass.lpszClassName = L"KelvornDesktopKeeper";
  RegisterClassW(&keeperClass);
  CreateWindowW(keeperClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                keeperClass.hInstance, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  CloseHandle(explorer.hProcess);
  return 0;
}
