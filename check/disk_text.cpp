#include "check/disk_check.h"

namespace {
char FoldAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The words are lower-case ASCII, so folding the text side alone is enough.
bool ContainsFolded(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t start = 0; start + word.size() <= text.size(); ++start) {
    size_t matched = 0;
    while (matched < word.size() && FoldAsciiLetter(text[start + matched]) == word[matched]) {
      ++matched;
    }
    if (matched == word.size()) return true;
  }
  return false;
}
}  // namespace

bool IsVMwareDiskText(std::string_view text) {
  return ContainsFolded(text, "vmware") || ContainsFolded(text, "virtual");
}
