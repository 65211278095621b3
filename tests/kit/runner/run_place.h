// Where one run of the kit writes what it writes (its results, what test programs write, the
// planted copies, the screenshots): the kit's folder, where it takes them; a folder of the run's
// own in it, named after the computer and the time, where another run holds the kit's folder
// (another machine's, through a share or a virtual machine's shared folder, or another user's),
// so that neither writes over the other; and a folder of this kit's own under %TEMP% where the
// kit's folder takes nothing (a read-only share), so that two such kits keep theirs apart.
//
// A run holds the kit's folder by a file it makes there, shared with nobody and deleted when
// the run ends however it ends (Windows closes its handles). One left by a machine that went
// down with a run under way only sends later runs to folders of their own, each told.
#pragma once

#include <windows.h>

#include <string>

class RunPlace {
 public:
  explicit RunPlace(const std::wstring& kitFolder);
  ~RunPlace();
  RunPlace(const RunPlace&) = delete;
  RunPlace& operator=(const RunPlace&) = delete;

  // Where this run writes, ending in a backslash.
  const std::wstring& Folder() const { return folder_; }
  // Another run held the kit's folder: this run writes in a folder of its own there.
  bool OwnFolder() const { return own_; }
  // Where the results go when Folder() refuses them: this kit's folder under %TEMP%.
  const std::wstring& Fallback() const { return fallback_; }

 private:
  HANDLE hold_ = INVALID_HANDLE_VALUE;
  std::wstring folder_;
  std::wstring fallback_;
  bool own_ = false;
};

// The kit's folder as a name for what belongs to it alone (its run's mutex, its folder under
// %TEMP%): the SHA-256 of its path, whatever the letter case, in hexadecimal.
std::wstring FolderKey(const std::wstring& kitFolder);

// The name of the file a run holds the kit's folder by, and the start of the name of a run's
// own folder: what the checksums leave out.
extern const wchar_t kRunHoldName[];
extern const wchar_t kOwnRunFolderStart[];
