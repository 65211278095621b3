// The kit's files against its SHA256SUMS: each file it lists as it was built, and no file that it
// does not list, since whatever lies beside a test program (a DLL, say) runs inside it.
#pragma once

#include <string>
#include <vector>

struct ChecksumFindings {
  bool haveSums = false;
  size_t listed = 0;
  std::vector<std::wstring> differing;  // listed, with other bytes
  std::vector<std::wstring> missing;    // listed, not there
  std::vector<std::wstring> unlisted;   // there, not listed
};

// What the kit writes into its own folder as it runs, which SHA256SUMS cannot list: its results,
// and the folders of its planted copies and its screenshots.
bool IsWrittenByTheKit(const std::wstring& relative);

// Compares SHA256SUMS (`sums`, its "HEX  name" lines) with the files under `root` (ending in a
// backslash).
ChecksumFindings CheckTheKitsFiles(const std::wstring& root, const std::string& sums);

// The files under `root`, each as a path relative to it with backslashes.
std::vector<std::wstring> FilesUnder(const std::wstring& root);
