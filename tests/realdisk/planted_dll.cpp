// A DLL that someone else placed beside the program, under the name of one that the program's
// window or dialog loads after start-up. It does nothing but note each load of itself in
// planted-loads.txt beside itself: whether the program's own code had begun, and where it was
// loaded from. It exports nothing, so a program that takes it in gets none of what it wanted.
#include <windows.h>

namespace {

// The C runtime's first act at the program's entry is to install its unhandled-exception
// filter, which lies in the program's image. During the loader's start-up, before the entry
// runs, no filter of the program's is in place.
bool ProgramCodeHasBegun() {
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(filter);
  const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const auto* address = reinterpret_cast<const BYTE*>(filter);
  return address >= image && address < image + headers->OptionalHeader.SizeOfImage;
}

void NoteLoad(HINSTANCE self) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  char line[MAX_PATH * 3 + 16];
  int size = lstrlenA(lstrcpyA(line, ProgramCodeHasBegun() ? "after\t" : "before\t"));
  size += WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), line + size,
                              static_cast<int>(sizeof line) - size - 2, nullptr, nullptr);
  line[size++] = '\r';
  line[size++] = '\n';

  wchar_t* folderEnd = path + length;
  while (folderEnd > path && folderEnd[-1] != L'\\') --folderEnd;
  const wchar_t kLogName[] = L"planted-loads.txt";
  if (folderEnd + sizeof kLogName / sizeof(wchar_t) > path + MAX_PATH) return;
  lstrcpyW(folderEnd, kLogName);
  // Appended whole, so that the loads of one run stand one a line in the order they happened.
  HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(log, line, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(log);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) NoteLoad(self);
  return TRUE;
}
