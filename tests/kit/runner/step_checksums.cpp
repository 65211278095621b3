// The checksums step: every file of the kit as it was built, and no other.
#include "kit.h"

#include "checksums.h"
#include "whole_file.h"

// Records one outcome on each path: the two early returns fail the step where there is nothing to
// compare with; after them every kind of fault is gathered first, so that one run tells them
// together.
void Kit::Checksums() {
  std::string sums;
  if (!ReadWhole(root_ + L"SHA256SUMS", sums)) {
    Record(L"checksums", Outcome::Failed, L"the kit has no SHA256SUMS");
    return;
  }
  const ChecksumFindings found = CheckTheKitsFiles(root_, sums);
  // A list of nothing has nothing differing or missing, so it must not get as far as the test for
  // faults.
  if (found.listed == 0) {
    Record(L"checksums", Outcome::Failed, L"SHA256SUMS lists no file");
    return;
  }
  std::vector<std::wstring> faults;
  if (!found.differing.empty()) {
    faults.push_back(L"not as the kit was built: " + Joined(found.differing, L", "));
  }
  if (!found.missing.empty()) faults.push_back(L"missing: " + Joined(found.missing, L", "));
  if (!found.unlisted.empty()) {
    faults.push_back(L"not listed in SHA256SUMS: " + Joined(found.unlisted, L", "));
  }
  // Counts the files listed, not the faults, as in "missing: a.txt (of 40)".
  const std::wstring of = L" (of " + std::to_wstring(found.listed) + L")";
  if (faults.empty()) {
    Record(L"checksums", Outcome::Passed,
           L"all " + std::to_wstring(found.listed) +
               L" files as the kit was built, and no other file in the kit");
  } else {
    std::vector<std::wstring> details;
    if (!found.unlisted.empty()) {
      details.push_back(
          L"a file the kit does not list runs inside a test program that loads "
          L"it by name from its folder: remove it, or unpack the kit anew");
    }
    Record(L"checksums", Outcome::Failed, Joined(faults, L"; ") + of, details);
  }
}
