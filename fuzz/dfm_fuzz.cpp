// Arbitrary bytes through the form-description reader; whatever it accepts must walk and
// decode cleanly.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "vcl/dfm_tree.h"

namespace {
void Walk(const DfmTree& tree, const DfmObject& object, int depth) {
  if (depth > DfmTree::kMaxDepth) std::abort();
  if (object.name.empty() || object.className.empty()) std::abort();
  for (size_t i = 0; i < object.propertyCount; ++i) {
    const DfmProperty& property = tree.Property(object, i);
    if (property.name.empty()) std::abort();
    if (property.value.kind == DfmValueKind::String) {
      std::vector<wchar_t> text(property.value.textLength + 1);
      if (DfmDecodeString(property.value, text.data(), text.size()) != property.value.textLength) {
        std::abort();
      }
      for (size_t c = 0; c < property.value.textLength; ++c) {
        if (text[c] == 0) std::abort();  // #0 is refused: nothing may cut a text short
      }
    } else if (property.value.kind == DfmValueKind::Set) {
      std::string_view rest = property.value.source;
      std::string_view member;
      while (DfmNextSetMember(rest, member)) {
        if (member.empty()) std::abort();
      }
    }
  }
  for (const DfmObject* child = tree.FirstChild(object); child; child = tree.NextSibling(*child)) {
    Walk(tree, *child, depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DfmTree tree;
  // A copy of exactly the input's size, so that AddressSanitizer sees any read past its end.
  std::vector<char> text(data, data + size);
  DfmError error;
  if (tree.Parse(std::string_view(text.data(), text.size()), error)) {
    Walk(tree, tree.Root(), 1);
  } else {
    if (error.line < 1) std::abort();
    if (error.message[0] == 0) std::abort();
  }
  return 0;
}
