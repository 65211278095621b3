/*
 * Settles which folder a run writes in by trying to create a lock file in the kit's folder. The
 * run that creates it gets that folder and keeps the handle open until the destructor. Where it
 * cannot be created, a write probe tells a held folder, which leads to a new subfolder, from one
 * that takes no files, which leads to the folder under %TEMP%. The RunPlace must therefore live as
 * long as the run writes.
 */
#include "run_place.h"

#include "report.h"
#include "settings.h"
#include "sha256.h"

const wchar_t kRunHoldName[] = L"kit-run.lock";
const wchar_t kOwnRunFolderStart[] = L"kit-run-";

namespace {
bool Writable(const std::wstring& folder) {
  const std::wstring probe = folder + L"kit-write-check.tmp";
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// This kit's own folder under %TEMP%, named by its folder.
std::wstring TemporaryFolderOf(const std::wstring& kitFolder) {
  const std::wstring all = TemporaryFolder() + L"Kelvorn-kit\\";
  CreateDirectoryW(all.c_str(), nullptr);
  const std::wstring mine = all + FolderKey(kitFolder).substr(0, 12) + L"\\";
  CreateDirectoryW(mine.c_str(), nullptr);
  return mine;
}

// "kit-run-PC1-20270104-172733\": the computer's name and the time, made anew where one of
// that name is there already.
std::wstring OwnRunFolder(const std::wstring& kitFolder) {
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = L"";
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(computer, &size)) lstrcpyW(computer, L"computer");
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t when[32];
  wsprintfW(when, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute, now.wSecond);
  const std::wstring base =
      kitFolder + kOwnRunFolderStart + std::wstring(computer) + L"-" + std::wstring(when);
  // CreateDirectoryW both tests and claims a name, so two runs started in the same second cannot
  // share a folder: the second gets the name with "-2", and so on up to "-99". Any other error
  // ends the search with an empty result.
  for (int count = 1; count < 100; ++count) {
    const std::wstring folder = base + (count > 1 ? L"-" + std::to_wstring(count) : L"") + L"\\";
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return L"";
}
}  // namespace

std::wstring FolderKey(const std::wstring& kitFolder) {
  std::wstring folded = kitFolder;
  // "C:\Kit\" and "c:\kit\" both become "C:\KIT\" before hashing and so get one key; a path with
  // its last backslash and one without it get two.
  CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  Sha256 digest;
  const std::string bytes = Utf8(folded);
  digest.Add(bytes.data(), bytes.size());
  const std::string hex = digest.Hex();
  return std::wstring(hex.begin(), hex.end());
}

RunPlace::RunPlace(const std::wstring& kitFolder) {
  fallback_ = TemporaryFolderOf(kitFolder);
  hold_ = CreateFileW((kitFolder + kRunHoldName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (hold_ != INVALID_HANDLE_VALUE) {
    folder_ = kitFolder;
    return;
  }
  // Held already (there, or being deleted as its run ends), or nothing can be written there.
  if (Writable(kitFolder)) {
    folder_ = OwnRunFolder(kitFolder);
    own_ = !folder_.empty();
  }
  // Still empty both where the folder takes no files and where no subfolder could be made; own_ is
  // false in either case.
  if (folder_.empty()) folder_ = fallback_;
}

RunPlace::~RunPlace() {
  if (hold_ != INVALID_HANDLE_VALUE) CloseHandle(hold_);
}
