/*
 * Turns the text of a form description into a flat tree of objects and properties, and decodes its
 * string and set values on request. Parse clears the tree and runs a recursive-descent parser that
 * holds a single current token. Each parsing method starts with its construct's first token in
 * current_ and, on success, leaves the token after the construct there. The first fault fills the
 * error, and false then travels up through the callers to Parse, which empties the tree again.
 * Strings and sets are checked while parsing but kept as source text; DfmDecodeString and
 * DfmNextSetMember walk that text later without reporting faults.
 */
#include "vcl/dfm_tree.h"
#include "vcl/slice.h"

#include "vcl/text_builder.h"

namespace {
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentPart(char c) {
  return IsIdentStart(c) || IsDigit(c);
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The caller must have checked the digit with IsHexDigit or IsDigit. Setting bit 0x20 folds
// capitals, so 'F' and 'f' both give 5 + 10 = 15.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
// Only capitals are changed; setting the bit on every character would also alter others, such as
// '_'.
char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}

// Unsupported marks an opening bracket of a value kind that is refused. It is a token and not an
// immediate fault, so that ParseValue can name the property in its message.
enum class TokenKind { End, Identifier, Integer, StringPart, Symbol, Unsupported };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;
  int line = 1;
  int64_t integer = 0;  // Integer: its value; StringPart: the units it decodes to
};
}  // namespace

// The result is always false, so a caller can record the fault and leave in one return statement.
bool DfmFail(DfmError& error, int line, std::initializer_list<std::string_view> parts) {
  error.line = line;
  TextBuilder message(error.message, sizeof error.message);
  for (std::string_view part : parts) message << part;
  return false;
}

bool DfmSameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Reads tokens and builds the tree in one pass; the first fault ends the reading.
class DfmParser {
 public:
  DfmParser(std::string_view text, DfmTree& tree, DfmError& error)
      : text_(text), tree_(tree), error_(error) {}

  bool ParseAll() {
    // A UTF-8 byte order mark is stepped over here, since Advance would refuse its bytes as
    // characters outside ASCII.
    if (Slice(text_, 0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    if (!Advance()) return false;
    if (!IsKeyword(current_, "object")) {
      return Fail(current_.line, current_.kind == TokenKind::End
                                     ? "the form description is empty; expected object"
                                     : "expected object at the start of the form description");
    }
    // The root has no parent, which -1 stands for, and counts as depth 1.
    if (!ParseObject(-1, 1)) return false;
    if (current_.kind != TokenKind::End) {
      return Fail(current_.line, "text after the end of the form description");
    }
    return true;
  }

 private:
  bool Fail(int line, std::string_view what, std::string_view detail = {}) {
    return DfmFail(error_, line, {what, detail.empty() ? "" : " ", detail});
  }

  static bool IsKeyword(const Token& token, std::string_view word) {
    return token.kind == TokenKind::Identifier && DfmSameName(token.text, word);
  }
  // The kind is tested first because an End token has empty text, where text[0] must not be read.
  static bool IsSymbol(const Token& token, char symbol) {
    return token.kind == TokenKind::Symbol && token.text[0] == symbol;
  }

  // Moves to the next token; false (with the error set) on a malformed one.
  bool Advance() {
    SkipBlanks();
    Token& token = current_;
    token = Token{};
    token.line = line_;
    // The fresh token is already of kind End, so running out of text counts as success here; the
    // parsing methods decide whether the text may end at that point.
    if (pos_ >= text_.size()) return true;
    const size_t start = pos_;
    const char c = text_[pos_];
    if (IsIdentStart(c)) {
      // Dotted names (Font.Height) are one token: the format writes them without blanks.
      while (pos_ < text_.size()) {
        while (pos_ < text_.size() && IsIdentPart(text_[pos_])) ++pos_;
        // A dot joins the name only when another name follows it. In "Font." the dot is left
        // behind, and the next Advance reports it as an unexpected character.
        if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsIdentStart(text_[pos_ + 1])) {
          ++pos_;
          continue;
        }
        break;
      }
      token.kind = TokenKind::Identifier;
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
                (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
      // A sign comes here only with a digit or '$' directly after it. Any other '+' becomes the
      // symbol that joins strings, and any other '-' is an unexpected character.
      if (!ReadInteger(token)) return false;
    } else if (c == '\'' || c == '#') {
      if (!ReadStringPart(token)) return false;
    } else if (c == '=' || c == ':' || c == '[' || c == ']' || c == ',' || c == '+') {
      ++pos_;
      token.kind = TokenKind::Symbol;
    } else if (c == '{' || c == '(' || c == '<') {
      ++pos_;
      token.kind = TokenKind::Unsupported;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return Fail(line_, "a character outside ASCII; inside a string write it as #nnn");
    } else {
      char shown[2] = {c, 0};
      TextBuilder message(error_.message, sizeof error_.message);
      error_.line = line_;
      if (c >= 0x20 && c < 0x7F) {
        message << "unexpected character '" << std::string_view(shown, 1) << "'";
      } else {
        message << "unexpected control character " << static_cast<int>(c);
      }
      return false;
    }
    token.text = Slice(text_, start, pos_ - start);
    return true;
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // This is the only place where line_ grows, which is enough because no token spans lines: a
      // string that meets a line break is a fault. A CR LF pair counts once, through its LF.
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  bool ReadInteger(Token& token) {
    bool negative = false;
    // Advance has already seen a digit or '$' after a sign, so there is still a character to read
    // once the sign is passed.
    if (text_[pos_] == '-' || text_[pos_] == '+') negative = text_[pos_++] == '-';
    uint64_t magnitude = 0;
    size_t digits = 0;
    if (text_[pos_] == '$') {
      ++pos_;
      while (pos_ < text_.size() && IsHexDigit(text_[pos_])) {
        magnitude = magnitude * 16 + HexValue(text_[pos_++]);
        if (++digits > 8) return Fail(line_, "a hexadecimal number longer than 8 digits");
      }
      if (digits == 0) return Fail(line_, "a $ without hexadecimal digits");
      // Eight hex digits spell the 32 bits as they stand, as colours are written.
      magnitude = static_cast<uint32_t>(magnitude);
      // $FFFFFFFF therefore gives -1 and $80000000 gives -2147483648. A minus before the latter
      // would make 2147483648, which the range check below refuses.
      int64_t bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
      token.integer = negative ? -bits : bits;
      if (token.integer < INT32_MIN || token.integer > INT32_MAX) {
        return Fail(line_, "a number outside the 32-bit range");
      }
    } else {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) {
        magnitude = magnitude * 10 + (text_[pos_++] - '0');
        // Checking after every digit keeps the 64-bit magnitude from wrapping, however long the
        // number is. 2147483648 itself passes here because it is valid with a minus; the check
        // after the loop refuses it without one.
        if (magnitude > 2147483648u) return Fail(line_, "a number outside the 32-bit range");
      }
      if (!negative && magnitude > 2147483647u) {
        return Fail(line_, "a number outside the 32-bit range");
      }
      token.integer = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
    // Catches numbers that run on into something else, such as 1.5 or 10px, which would otherwise
    // split into two tokens and give a less helpful message.
    if (pos_ < text_.size() && (text_[pos_] == '.' || IsIdentStart(text_[pos_]))) {
      return Fail(line_, "a number of a kind this reader does not take");
    }
    token.kind = TokenKind::Integer;
    return true;
  }

  // One 'quoted' run or one #nnn character code.
  bool ReadStringPart(Token& token) {
    token.kind = TokenKind::StringPart;
    if (text_[pos_] == '#') {
      ++pos_;
      uint32_t code = 0;
      size_t digits = 0;
      const bool hex = pos_ < text_.size() && text_[pos_] == '$';
      if (hex) ++pos_;
      while (pos_ < text_.size() && (hex ? IsHexDigit(text_[pos_]) : IsDigit(text_[pos_]))) {
        code = code * (hex ? 16 : 10) + HexValue(text_[pos_++]);
        // Checked inside the loop, so the code stays small enough never to overflow: at most 65535
        // * 16 + 15 before it is refused.
        if (code > 0xFFFF) return Fail(line_, "a character code above 65535");
        ++digits;
      }
      if (digits == 0) return Fail(line_, "a # without a character code");
      if (code == 0) return Fail(line_, "the character code #0, which would cut the text");
      // One code is one unit, so a character beyond 65535 has to be written as two surrogate codes
      // and counts as 2.
      token.integer = 1;
      return true;
    }
    ++pos_;
    int64_t units = 0;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
        return Fail(line_, "a string without its closing quote");
      }
      const char c = text_[pos_++];
      if (c == '\'') {
        // Two quotes in a row stand for one quote in the text and count as one unit: 'it''s' has 4
        // units.
        if (pos_ < text_.size() && text_[pos_] == '\'') {
          ++pos_;
        } else {
          break;
        }
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        return Fail(line_, "a character outside ASCII in a string; write it as #nnn");
      } else if (static_cast<unsigned char>(c) < 0x20) {
        return Fail(line_, "a control character in a string; write it as #nnn");
      }
      ++units;
    }
    token.integer = units;
    return true;
  }

  bool ParseObject(int parent, int depth) {
    const int line = current_.line;
    // The limit also bounds the recursion, since each level of nesting is one more call of
    // ParseObject.
    if (depth > DfmTree::kMaxDepth) return Fail(line, "objects nested too deeply");
    if (tree_.objectCount_ >= DfmTree::kMaxObjects) return Fail(line, "too many objects");
    // The index is taken before any child is read, so an object always precedes its descendants
    // and the root is at 0.
    const int index = static_cast<int>(tree_.objectCount_++);
    DfmObject& object = tree_.objects_[index];
    object = DfmObject{};
    object.line = line;
    // The object's properties are the propertyCount entries from here on, so they must stay
    // together in the shared property array.
    object.firstProperty = static_cast<uint16_t>(tree_.propertyCount_);
    if (parent >= 0) LinkChild(parent, index);

    if (!Advance()) return false;
    // A dotted name is a single Identifier token, so the kind alone would let Font.Height through
    // as an object's name.
    if (current_.kind != TokenKind::Identifier ||
        current_.text.find('.') != std::string_view::npos) {
      return Fail(current_.line, "expected the object's name after object");
    }
    object.name = current_.text;
    if (!Advance()) return false;
    if (!IsSymbol(current_, ':')) {
      return Fail(current_.line, "expected ': ClassName' after the object's name");
    }
    if (!Advance()) return false;
    if (current_.kind != TokenKind::Identifier ||
        current_.text.find('.') != std::string_view::npos) {
      return Fail(current_.line, "expected the object's class name after ':'");
    }
    object.className = current_.text;
    if (!Advance()) return false;

    bool seenChild = false;
    for (;;) {
      // The fault is reported at the end of the text, which may be far from its cause, so the
      // message adds the line where the unclosed object began.
      if (current_.kind == TokenKind::End) {
        TextBuilder detail(scratch_, sizeof scratch_);
        detail << "(opened at line " << line << ")";
        return Fail(current_.line, "missing end of object", detail.View());
      }
      // The keywords are tried before properties and without regard to case, so "End" closes an
      // object too and no property can bear one of these names.
      if (IsKeyword(current_, "end")) {
        if (!Advance()) return false;
        return true;
      }
      if (IsKeyword(current_, "object")) {
        seenChild = true;
        if (!ParseObject(index, depth + 1)) return false;
        continue;
      }
      if (IsKeyword(current_, "inherited") || IsKeyword(current_, "inline")) {
        return Fail(current_.line, "inherited and inline objects are not supported");
      }
      if (current_.kind != TokenKind::Identifier) {
        return Fail(current_.line, "expected a property, a nested object or end");
      }
      // A nested object stores its own properties in the same array. If the parent has entries 0
      // and 1 and the child takes 2 to 4, a further parent property would land at 5, outside the
      // parent's run.
      if (seenChild) return Fail(current_.line, "a property after a nested object");
      if (!ParseProperty(tree_.objects_[index])) return false;
    }
  }

  void LinkChild(int parent, int child) {
    DfmObject& owner = tree_.objects_[parent];
    if (owner.firstChild < 0) {
      owner.firstChild = static_cast<int16_t>(child);
      return;
    }
    // Walks to the last sibling and appends there, so children keep the order in which the
    // description lists them.
    int last = owner.firstChild;
    while (tree_.objects_[last].nextSibling >= 0) last = tree_.objects_[last].nextSibling;
    tree_.objects_[last].nextSibling = static_cast<int16_t>(child);
  }

  bool ParseProperty(DfmObject& object) {
    if (tree_.propertyCount_ >= DfmTree::kMaxProperties) {
      return Fail(current_.line, "too many properties");
    }
    DfmProperty property;
    property.name = current_.text;
    property.line = current_.line;
    if (!Advance()) return false;
    if (!IsSymbol(current_, '=')) return Fail(current_.line, "expected '=' after", property.name);
    if (!Advance()) return false;
    if (!ParseValue(property)) return false;
    // Stored only once its value has been read, so a property with a faulty value never enters the
    // array.
    tree_.properties_[tree_.propertyCount_++] = property;
    ++object.propertyCount;
    return true;
  }

  bool ParseValue(DfmProperty& property) {
    DfmValue& value = property.value;
    const Token first = current_;
    switch (first.kind) {
      case TokenKind::Integer:
        value.kind = DfmValueKind::Integer;
        // The cast loses nothing, because ReadInteger has already refused values outside 32 bits.
        value.integer = static_cast<int32_t>(first.integer);
        value.source = first.text;
        return Advance();
      case TokenKind::Identifier:
        value.kind = DfmValueKind::Identifier;
        value.source = first.text;
        return Advance();
      case TokenKind::StringPart:
        return ParseString(value);
      case TokenKind::Symbol:
        // Other symbols, such as ']' or ',', leave the switch and get the general fault below it.
        if (IsSymbol(first, '[')) return ParseSet(value);
        break;
      case TokenKind::Unsupported:
        return Fail(first.line, "a value of a kind this reader does not take, for", property.name);
      case TokenKind::End:
        return Fail(first.line, "the description ends before the value of", property.name);
    }
    return Fail(first.line, "expected a value for", property.name);
  }

  // Runs of 'quoted' text and #nnn codes, directly adjacent or joined by '+'.
  bool ParseString(DfmValue& value) {
    value.kind = DfmValueKind::String;
    // Token text is a view into text_, so subtracting the two data pointers gives its offset in
    // the description.
    const size_t start = current_.text.data() - text_.data();
    size_t end = start;
    size_t units = 0;
    for (;;) {
      units += static_cast<size_t>(current_.integer);
      end = current_.text.data() + current_.text.size() - text_.data();
      // pos_ is now just past the current part. A next part that begins exactly here continues the
      // string, so 'A'#13'B' is one value of 3 units. In 'A' 'B' the blank ends the value, and
      // ParseObject then refuses the second string where it expects a property.
      const size_t gapStart = pos_;
      if (!Advance()) return false;
      if (current_.kind == TokenKind::StringPart &&
          current_.text.data() - text_.data() == static_cast<std::ptrdiff_t>(gapStart)) {
        continue;
      }
      if (IsSymbol(current_, '+')) {
        // Blanks and line breaks may surround the '+', which is how a long text is spread over
        // several lines.
        if (!Advance()) return false;
        if (current_.kind != TokenKind::StringPart) {
          return Fail(current_.line, "expected a string after '+'");
        }
        continue;
      }
      break;
    }
    // The source keeps the quotes, codes and '+' signs as written. textLength counts the decoded
    // units without a terminator, so the room needed is known before decoding.
    value.source = Slice(text_, start, end - start);
    value.textLength = units;
    return true;
  }

  bool ParseSet(DfmValue& value) {
    value.kind = DfmValueKind::Set;
    const int line = current_.line;
    // pos_ is just past the '[', and the source ends before the ']', so neither bracket is part of
    // the stored text.
    const size_t start = pos_;
    if (!Advance()) return false;
    bool expectMember = true;
    // Tells [] from [a,]: a name is expected at the ']' in both, but only the empty set is allowed
    // to end there.
    bool first = true;
    for (;;) {
      if (IsSymbol(current_, ']')) {
        if (expectMember && !first) return Fail(current_.line, "a set that ends in ','");
        value.source = Slice(text_, start, current_.text.data() - text_.data() - start);
        return Advance();
      }
      if (current_.kind == TokenKind::End) return Fail(line, "a set without its closing ']'");
      // Names and commas must alternate, and each accepted token flips what is expected next.
      if (expectMember) {
        if (current_.kind != TokenKind::Identifier) {
          return Fail(current_.line, "expected a name in the set");
        }
        expectMember = false;
      } else {
        if (!IsSymbol(current_, ',')) return Fail(current_.line, "expected ',' or ']' in the set");
        expectMember = true;
      }
      first = false;
      if (!Advance()) return false;
    }
  }

  std::string_view text_;
  DfmTree& tree_;
  DfmError& error_;
  size_t pos_ = 0;
  int line_ = 1;
  Token current_;
  char scratch_[48] = {};
};

bool DfmTree::Parse(std::string_view text, DfmError& error) {
  objectCount_ = 0;
  propertyCount_ = 0;
  error = DfmError{};
  DfmParser parser(text, *this, error);
  if (parser.ParseAll()) return true;
  // A failed reading leaves an empty tree, not the part read before the fault; the error keeps its
  // line and message.
  objectCount_ = 0;
  propertyCount_ = 0;
  return false;
}

// Relies on the source having passed ParseString, and so checks only that it stays within the
// text. A result shorter than textLength means that the text was cut to fit.
size_t DfmDecodeString(const DfmValue& value, wchar_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  const std::string_view s = value.source;
  size_t written = 0;
  auto put = [&](uint32_t unit) {
    // Units that do not fit are dropped while the walk goes on; one place is kept for the
    // terminator, so a capacity of 4 holds at most 3 units.
    if (written + 1 < capacity) out[written++] = static_cast<wchar_t>(unit);
  };
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'') {
      ++i;
      while (i < s.size()) {
        // The same rule as in ReadStringPart: a doubled quote is one quote of text, a single one
        // ends the run.
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            put('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        put(static_cast<unsigned char>(s[i++]));
      }
    } else if (c == '#') {
      ++i;
      const bool hex = i < s.size() && s[i] == '$';
      if (hex) ++i;
      uint32_t code = 0;
      while (i < s.size() && (hex ? IsHexDigit(s[i]) : IsDigit(s[i]))) {
        code = code * (hex ? 16 : 10) + HexValue(s[i++]);
      }
      put(code);
    } else {
      ++i;  // blanks, line breaks and '+' between the runs
    }
  }
  out[written] = 0;
  return written;
}

// Call it repeatedly with the same rest until it returns false. From "a, b" the first call gives
// "a" and leaves ", b", the second gives "b", and the third finds nothing and leaves member as it
// was.
bool DfmNextSetMember(std::string_view& rest, std::string_view& member) {
  size_t i = 0;
  while (i < rest.size() && !IsIdentStart(rest[i])) ++i;
  if (i == rest.size()) {
    rest = {};
    return false;
  }
  size_t end = i;
  while (end < rest.size() && (IsIdentPart(rest[end]) || rest[end] == '.')) ++end;
  member = Slice(rest, i, end - i);
  rest = Slice(rest, end);
  return true;
}
