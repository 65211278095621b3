/*
 * Checks a folder against a list of SHA-256 digests in both directions. Each listed file is read
 * and hashed first; then the folder is walked, and a file that is neither listed nor the kit's own
 * output is reported. Both passes use paths relative to the root with backslashes, and names match
 * whatever their case.
 */
#include "checksums.h"

#include "run_place.h"

#include <windows.h>

#include "child.h"
#include "report.h"
#include "sha256.h"
#include "whole_file.h"

namespace {
bool SameName(const std::wstring& a, const std::wstring& b) {
  // The invariant locale keeps the answer the same under any user's language; a failed comparison
  // returns 0, which counts as different.
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
         CSTR_EQUAL;
}

// Something must follow the prefix: "kit-output\a.txt" matches, "kit-output\" alone does not.
bool StartsWithName(const std::wstring& path, const wchar_t* folder) {
  const size_t length = lstrlenW(folder);
  return path.size() > length && SameName(path.substr(0, length), folder);
}

// `relative` is empty or ends in a backslash, so the parts join as they are. Only files are
// recorded: an empty folder leaves no trace.
void Collect(const std::wstring& root, const std::wstring& relative,
             std::vector<std::wstring>& found) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((root + relative + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A link to a folder elsewhere is listed as the file it stands in for, not followed.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        found.push_back(relative + name);
      } else {
        Collect(root, relative + name + L"\\", found);
      }
    } else {
      found.push_back(relative + name);
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}
}  // namespace

// A name with kOwnRunFolderStart must also hold a backslash, so a file lying directly in the root
// is not excused by its beginning.
bool IsWrittenByTheKit(const std::wstring& relative) {
  return SameName(relative, L"kit-results.txt") || SameName(relative, L"kit-results-partial.txt") ||
         SameName(relative, L"kit-write-check.tmp") || StartsWithName(relative, L"kit-planted\\") ||
         StartsWithName(relative, L"kit-screenshots\\") ||
         StartsWithName(relative, L"kit-output\\") || SameName(relative, kRunHoldName) ||
         (StartsWithName(relative, kOwnRunFolderStart) &&
          relative.find(L'\\') != std::wstring::npos);
}

std::vector<std::wstring> FilesUnder(const std::wstring& root) {
  std::vector<std::wstring> found;
  Collect(root, L"", found);
  return found;
}

ChecksumFindings CheckTheKitsFiles(const std::wstring& root, const std::string& sums) {
  ChecksumFindings findings;
  findings.haveSums = true;
  // Entered beforehand so that the list is not itself reported as unlisted; `findings.listed`
  // leaves it out.
  std::vector<std::wstring> listed = {L"SHA256SUMS"};
  for (const std::string& line : Lines(sums)) {
    // 64 digits, two spaces and at least one character of name make 67; lines of another shape are
    // passed over uncounted.
    if (line.size() < 67 || line.compare(64, 2, "  ") != 0) continue;
    std::wstring name = FromCodePage(line.substr(66), CP_UTF8);
    for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
    listed.push_back(name);
    ++findings.listed;
    std::string bytes;
    if (!ReadWhole(root + name, bytes)) {
      findings.missing.push_back(name);
      continue;
    }
    Sha256 digest;
    digest.Add(bytes.data(), bytes.size());
    if (digest.Hex() != line.substr(0, 64)) findings.differing.push_back(name);
  }
  for (const std::wstring& present : FilesUnder(root)) {
    if (IsWrittenByTheKit(present)) continue;
    bool isListed = false;
    for (const std::wstring& name : listed) isListed = isListed || SameName(name, present);
    if (!isListed) findings.unlisted.push_back(present);
  }
  return findings;
}
