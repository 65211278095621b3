// A form description in the text form-description format, read into a tree that points back
// into the source text. The tree has fixed room, so reading it allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

enum class DfmValueKind : uint8_t { Integer, Identifier, String, Set };

struct DfmValue {
  DfmValueKind kind = DfmValueKind::Integer;
  int32_t integer = 0;
  // Identifier: its name. String: the whole expression as written ('a'#66 + 'c'). Set: the
  // text between the brackets.
  std::string_view source;
  // String: the number of UTF-16 units it decodes to.
  size_t textLength = 0;
};

struct DfmProperty {
  std::string_view name;  // dotted names such as Font.Height stay whole
  DfmValue value;
  int line = 0;
};

struct DfmObject {
  std::string_view name;
  std::string_view className;
  int line = 0;
  uint16_t firstProperty = 0;
  uint16_t propertyCount = 0;
  int16_t firstChild = -1;
  int16_t nextSibling = -1;
};

struct DfmError {
  int line = 0;
  char message[160] = {};
};

// Fills `error` with the line and the fault, told in parts (cut to fit); returns false, so that
// a reader can end with it.
bool DfmFail(DfmError& error, int line, std::initializer_list<std::string_view> parts);

class DfmTree {
 public:
  static constexpr size_t kMaxObjects = 32;
  static constexpr size_t kMaxProperties = 256;
  static constexpr int kMaxDepth = 8;

  // Reads a whole description; on failure fills `error` with the line and the fault and leaves
  // the tree empty.
  bool Parse(std::string_view text, DfmError& error);

  const DfmObject& Root() const { return objects_[0]; }
  bool Empty() const { return objectCount_ == 0; }
  const DfmObject* FirstChild(const DfmObject& parent) const { return At(parent.firstChild); }
  const DfmObject* NextSibling(const DfmObject& object) const { return At(object.nextSibling); }
  const DfmProperty& Property(const DfmObject& object, size_t index) const {
    return properties_[object.firstProperty + index];
  }

 private:
  friend class DfmParser;
  const DfmObject* At(int index) const { return index < 0 ? nullptr : &objects_[index]; }
  DfmObject objects_[kMaxObjects];
  DfmProperty properties_[kMaxProperties];
  size_t objectCount_ = 0;
  size_t propertyCount_ = 0;
};

// Case-insensitive, as the format's names and identifiers are.
bool DfmSameName(std::string_view a, std::string_view b);

// Decodes a String value into UTF-16 units (one per wchar_t); writes at most `capacity - 1` and a
// terminating zero, and returns the number written.
size_t DfmDecodeString(const DfmValue& value, wchar_t* out, size_t capacity);

// Walks the members of a Set value: returns false when there are no more.
bool DfmNextSetMember(std::string_view& rest, std::string_view& member);
