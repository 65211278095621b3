#include "ui/system_dlls.h"

#include <windows.h>

namespace {
// From the Windows 8 SDK, which the Windows XP headers predate.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// What the window and its message dialog load by bare name after start-up and Windows does not
// pin to the system directory through its KnownDLLs list, one after the other, each ended by a
// zero and the list by a second one. Where the default search cannot be changed (Windows XP,
// Vista and 7 without the update that added it), or where a loader does not apply the change to
// every later load (Wine's common controls were seen loading uxtheme from beside the program),
// loading these from the system directory first means that a later load by name finds them
// loaded. uxtheme comes last, so that the others it may import are already in place.
constexpr wchar_t kLaterLoads[] = L"dwmapi.dll\0msimg32.dll\0uxtheme.dll\0";
// The system directory is found through kernel32's own path, which ends in "\\kernel32.dll"; each
// name takes the place of "kernel32.dll", which is at least as long as any of them.
constexpr DWORD kRoomForName = 12;
}  // namespace

void LoadDllsOnlyFromSystemDirectory() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Looked up, not imported, so that the program still starts where kernel32 lacks it.
  const auto setDefaultDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefaultDirectories) setDefaultDirectories(kSearchSystem32);
  // The current directory leaves the search on every system from Windows XP SP1 on.
  SetDllDirectoryW(L"");

  // kernel32 is a KnownDLL: it is always the system directory's own.
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(kernel, path, MAX_PATH);
  if (length <= kRoomForName || length >= MAX_PATH) return;
  wchar_t* const name = path + length - kRoomForName;
  if (name[-1] != L'\\') return;
  for (const wchar_t* later = kLaterLoads; *later;) {
    wchar_t* out = name;
    while ((*out++ = *later++)) {
    }
    // The DLL's own imports are looked for beside it, in the system directory. A DLL that this
    // system lacks just fails to load; the ones that load stay loaded for the program's life.
    LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}
