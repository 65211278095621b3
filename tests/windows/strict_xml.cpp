/*
 * Parses a whole document held in one string into a tree of elements, or stops at the first fault
 * and keeps a message with its byte offset. Read first checks the characters of the entire input,
 * then walks the prolog, the root element and what trails it. Element and Content call each other
 * to descend; the parsing methods share one cursor and one ok flag, and a failure returns false up
 * through the callers. The character check must come first, because names are later decoded
 * without testing the bytes again. Prefixes are resolved only once a start tag has been read to
 * its end.
 */
#include "strict_xml.h"

#include <cstdint>
#include <map>
#include <utility>

namespace {

const char kXmlSpace[] = "http://www.w3.org/XML/1998/namespace";
const char kXmlnsSpace[] = "http://www.w3.org/2000/xmlns/";
// Deeper than any manifest, shallow enough for the stack of a test program.
constexpr int kMaxDepth = 200;

// Surrogates, U+FFFE, U+FFFF and the control characters other than tab, line feed and carriage
// return fall outside these ranges. Both literal characters and character references are held to
// this test.
bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The gaps are deliberate: 0xD7 and 0xF7 are the multiplication and division signs, and 0x37E is
// the Greek question mark. The colon passes here, so QName has to judge where it stands.
bool IsNameStart(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Only these four count as white space in XML; a no-break space is ordinary text.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Expects a scalar value that IsXmlChar has passed, since it tests nothing itself. For example
// 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the code point at `at`; false for anything but the shortest UTF-8 form of a scalar.
bool DecodeUtf8(const std::string& s, size_t at, uint32_t& c, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(at);
  uint32_t minimum = 0;
  if (lead < 0x80) {
    c = lead, length = 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    c = lead & 0x1F, length = 2, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    c = lead & 0x0F, length = 3, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    c = lead & 0x07, length = 4, minimum = 0x10000;
  } else {
    return false;
  }
  // Must precede the loop, so that a sequence cut short by the end of the input is refused before
  // its missing bytes are looked at.
  if (at + length > s.size()) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // The lead byte alone does not settle it: E0 80 AF decodes to 0x2F, below its minimum of 0x800,
  // F4 90 80 80 to 0x110000, and ED A0 80 to the surrogate 0xD800.
  return c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

bool StartsAName(const std::string& s, size_t at) {
  uint32_t c = 0;
  size_t length = 0;
  return DecodeUtf8(s, at, c, length) && IsNameStart(c);
}

// An attribute as written, its prefix not yet resolved, because the declaration of that prefix may
// stand later in the same tag. The offset lets a fault found after the tag still point at the
// attribute.
struct RawAttribute {
  std::string qname;
  std::string value;
  size_t at;
};

class Reader {
 public:
  // Keeps a reference to the text, so the string must outlive the reader.
  explicit Reader(const std::string& text) : s_(text) {}

  // Meant to be called once per reader, as the cursor and the fault are not reset. After a failure
  // the root may hold whatever was read before it, so callers must look at wellFormed first.
  XmlDocument Read() {
    XmlDocument document;
    // The mark is skipped only at the very start; offsets in faults still count its three bytes.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) p_ = 3;
    if (CheckCharacters() && Prolog()) {
      // The prefix xml is bound without a declaration. There is no entry for the default
      // namespace, which Resolve takes as no namespace.
      std::map<std::string, std::string> scope = {{"xml", kXmlSpace}};
      if (!At("<")) {
        Fail("no root element");
      } else if (Element(document.root, scope, 1)) {
        Misc();
        // Misc stops at the first thing that is not space, a comment or a processing instruction,
        // so anything left over is a fault.
        if (ok_ && p_ != s_.size()) {
          Fail(At("<") && !At("<!--") && !At("<?") ? "a second root element"
                                                   : "text after the root element");
        }
      }
    }
    document.wellFormed = ok_;
    document.fault = fault_;
    return document;
  }

 private:
  // Keeps only the first fault, so a caller may add its own more general message without hiding
  // the precise one. The offset is the cursor's, which is why many callers move it back before
  // failing.
  bool Fail(const std::string& why) {
    if (ok_) {
      ok_ = false;
      fault_ = why + " at byte " + std::to_string(p_);
    }
    return false;
  }

  // The cursor may stand at the end of the text, where a literal simply does not match, but it
  // must not pass the end, or compare throws.
  bool At(const char* literal) const {
    return s_.compare(p_, std::char_traits<char>::length(literal), literal) == 0;
  }

  bool Take(const char* literal) {
    if (!At(literal)) return false;
    p_ += std::char_traits<char>::length(literal);
    return true;
  }

  bool SkipSpace() {
    const size_t start = p_;
    while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
    return p_ > start;
  }

  // Every character of the document must be one that XML allows, in valid UTF-8.
  bool CheckCharacters() {
    // Works on its own index and leaves the cursor alone on success, so that Prolog starts where
    // this check did.
    for (size_t at = p_; at < s_.size();) {
      uint32_t c = 0;
      size_t length = 0;
      if (!DecodeUtf8(s_, at, c, length)) {
        p_ = at;
        return Fail("a byte sequence that is not UTF-8");
      }
      if (!IsXmlChar(c)) {
        p_ = at;
        return Fail("a character that XML does not allow");
      }
      at += length;
    }
    return true;
  }

  bool Name(std::string& name) {
    const size_t start = p_;
    bool first = true;
    while (p_ < s_.size()) {
      uint32_t c = 0;
      size_t length = 0;
      // The result can be ignored because CheckCharacters has passed the whole text and the cursor
      // stands on a character boundary. Without that, length could stay 0 and the loop would not
      // advance.
      DecodeUtf8(s_, p_, c, length);
      if (!(first ? IsNameStart(c) : IsNameChar(c))) break;
      p_ += length;
      first = false;
    }
    if (first) return Fail("a name expected");
    name = s_.substr(start, p_ - start);
    return true;
  }

  // A name as namespaces allow it: no colon, or one between a prefix and a local part.
  bool QName(std::string& name) {
    const size_t start = p_;
    if (!Name(name)) return false;
    // The part after the colon needs its own test: 'a:1b' is a name, as a digit may follow the
    // first character, but '1b' cannot start a local part.
    const size_t colon = name.find(':');
    if (colon != std::string::npos &&
        (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string::npos ||
         !StartsAName(name, colon + 1))) {
      p_ = start;
      return Fail("the name '" + name + "' is not a qualified name");
    }
    return true;
  }

  bool Comment() {
    // After "<!--".
    const size_t end = s_.find("--", p_);
    // The first '--' must be the one that closes the comment, so '<!--a--->' is refused: what
    // stands at that '--' is '---'.
    if (end == std::string::npos) return Fail("a comment that does not end");
    if (s_.compare(end, 3, "-->") != 0) {
      p_ = end;
      return Fail("'--' inside a comment");
    }
    p_ = end + 3;
    return true;
  }

  bool ProcessingInstruction() {
    // After "<?".
    std::string target;
    if (!Name(target)) return false;
    // Setting bit 0x20 folds ASCII capitals to small letters, so 'XmL' is refused as well. A
    // longer target such as 'xml-stylesheet' passes on its length.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
      return Fail("an XML declaration that is not at the start");
    }
    // The space may be missing only when there is no data, as in '<?keep?>'.
    if (!SkipSpace() && !At("?>")) return Fail("a processing instruction without space");
    const size_t end = s_.find("?>", p_);
    if (end == std::string::npos) return Fail("a processing instruction that does not end");
    p_ = end + 2;
    return true;
  }

  void Misc() {
    while (ok_) {
      SkipSpace();
      if (Take("<!--")) {
        Comment();
      } else if (At("<?")) {
        p_ += 2;
        ProcessingInstruction();
      } else {
        return;
      }
    }
  }

  // Returns false in two ways: absent, with the cursor put back and ok_ still true, or malformed,
  // with a fault recorded. Callers tell them apart by ok_, which lets optional parts be skipped.
  bool PseudoAttribute(const char* name, std::string& value) {
    const size_t start = p_;
    SkipSpace();
    if (p_ == start || !Take(name)) {
      p_ = start;
      return false;
    }
    SkipSpace();
    if (!Take("=")) return Fail("'=' expected in the XML declaration");
    SkipSpace();
    if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) {
      return Fail("a quoted value expected in the XML declaration");
    }
    const char quote = s_[p_++];
    const size_t end = s_.find(quote, p_);
    if (end == std::string::npos) return Fail("an unterminated value in the XML declaration");
    value = s_.substr(p_, end - p_);
    p_ = end + 1;
    return true;
  }

  bool XmlDeclaration() {
    // After "<?xml" and the space that must follow it.
    std::string version, encoding, standalone;
    if (!PseudoAttribute("version", version)) return Fail("the XML declaration has no version");
    // Takes '1.' followed by one or more digits, so '1.0' and '1.1' pass while '1.' and '2.0' do
    // not.
    if (version.size() < 3 || version.compare(0, 2, "1.") != 0 ||
        version.find_first_not_of("0123456789", 2) != std::string::npos) {
      return Fail("the XML version '" + version + "'");
    }
    // The calls fix the order: version, encoding, standalone. One that comes out of turn is not
    // consumed and makes the test for '?>' below fail.
    if (ok_ && PseudoAttribute("encoding", encoding)) {
      std::string lower;
      for (char c : encoding) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
      if (lower != "utf-8") return Fail("the encoding '" + encoding + "' where UTF-8 is held");
    }
    if (ok_ && PseudoAttribute("standalone", standalone) && standalone != "yes" &&
        standalone != "no") {
      return Fail("standalone='" + standalone + "'");
    }
    if (!ok_) return false;
    SkipSpace();
    if (!Take("?>")) return Fail("the XML declaration does not end where it should");
    return true;
  }

  bool Prolog() {
    // The space after 'xml' separates a declaration from a processing instruction such as
    // '<?xml-stylesheet', which Misc then reads.
    if (At("<?xml") && p_ + 5 < s_.size() && IsSpace(s_[p_ + 5])) {
      // Steps over '<?xml' but not the space, because PseudoAttribute demands space in front of
      // the name.
      p_ += 5;
      if (!XmlDeclaration()) return false;
    }
    Misc();
    if (ok_ && At("<!DOCTYPE")) return Fail("a document type declaration");
    return ok_;
  }

  // A reference after '&': one of the five predefined entities or a character reference.
  bool Reference(std::string& out) {
    const size_t start = p_;
    if (Take("#x")) {
      return CharacterReference(out, 16, start);
    } else if (Take("#")) {
      return CharacterReference(out, 10, start);
    }
    // The semicolon is part of the literal, so '&lt' without one matches nothing and is refused.
    static const std::pair<const char*, char> kEntities[] = {
        {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    for (const auto& [name, character] : kEntities) {
      if (Take(name)) {
        out += character;
        return true;
      }
    }
    return Fail("a reference to an entity that is not declared");
  }

  // The start offset lies just after '&', and the cursor returns there on a fault. The loop ends
  // at ';' or at the end of the text, and the checks below tell the two apart.
  bool CharacterReference(std::string& out, uint32_t base, size_t start) {
    uint32_t value = 0;
    size_t digits = 0;
    while (p_ < s_.size() && s_[p_] != ';') {
      const char c = s_[p_];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        digit = (c | 0x20) - 'a' + 10;
      } else {
        p_ = start;
        return Fail("a character reference with a digit it cannot hold");
      }
      value = value * base + digit;
      // Tested after each digit so that the value cannot wrap: at most 0x10FFFF * 16 + 15 is
      // computed, which fits in 32 bits. '&#99999999999;' is refused at its seventh digit.
      if (value > 0x10FFFF) {
        p_ = start;
        return Fail("a character reference beyond Unicode");
      }
      ++digits;
      ++p_;
    }
    if (!digits || !Take(";") || !IsXmlChar(value)) {
      p_ = start;
      return Fail("a character reference to no allowed character");
    }
    AppendUtf8(out, value);
    return true;
  }

  bool AttributeValue(std::string& value) {
    if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) {
      return Fail("an attribute value without quotes");
    }
    const char quote = s_[p_++];
    while (true) {
      if (p_ >= s_.size()) return Fail("an attribute value that does not end");
      const char c = s_[p_];
      if (c == quote) {
        ++p_;
        return true;
      }
      if (c == '<') return Fail("'<' inside an attribute value");
      if (c == '&') {
        ++p_;
        // What a reference yields goes in as it is, so '&#10;' stays a line feed and '&lt;' gives
        // a '<' that could not be written directly.
        if (!Reference(value)) return false;
        continue;
      }
      // Skips the carriage return of a pair, so that the two bytes become one space and not two.
      if (c == '\r' && p_ + 1 < s_.size() && s_[p_ + 1] == '\n') ++p_;
      value += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
      ++p_;
    }
  }

  bool Declare(std::map<std::string, std::string>& scope, const RawAttribute& attribute,
               bool& isDeclaration) {
    isDeclaration = true;
    if (attribute.qname == "xmlns") {
      if (attribute.value == kXmlSpace || attribute.value == kXmlnsSpace) {
        p_ = attribute.at;
        return Fail("the reserved namespace '" + attribute.value + "' made the default");
      }
      // An empty value is allowed here and takes the element and its descendants out of a default
      // namespace set further out.
      scope[""] = attribute.value;
      return true;
    }
    if (attribute.qname.compare(0, 6, "xmlns:") != 0) {
      isDeclaration = false;
      return true;
    }
    const std::string prefix = attribute.qname.substr(6);
    p_ = attribute.at;
    if (prefix == "xmlns") return Fail("the prefix 'xmlns' declared");
    if (attribute.value.empty()) return Fail("the prefix '" + prefix + "' bound to no namespace");
    // The prefix xml and its namespace belong only to each other: the comparison fails when one
    // appears without the other.
    if ((prefix == "xml") != (attribute.value == kXmlSpace) || attribute.value == kXmlnsSpace) {
      return Fail("the prefix '" + prefix + "' bound to '" + attribute.value + "'");
    }
    scope[prefix] = attribute.value;
    return true;
  }

  // Splits a qualified name into the namespace its prefix names and its local part.
  bool Resolve(const std::map<std::string, std::string>& scope, const std::string& qname,
               bool useDefault, std::string& space, std::string& local, size_t at) {
    const size_t colon = qname.find(':');
    if (colon == std::string::npos) {
      local = qname;
      const auto found = scope.find("");
      // An unprefixed attribute is in no namespace even where a default is set; Element passes
      // false for attributes and true for its own name.
      space = useDefault && found != scope.end() ? found->second : "";
      return true;
    }
    const auto found = scope.find(qname.substr(0, colon));
    if (found == scope.end()) {
      p_ = at;
      return Fail("the prefix '" + qname.substr(0, colon) + "' is not declared");
    }
    space = found->second;
    local = qname.substr(colon + 1);
    return true;
  }

  // The scope is a copy, so declarations made here reach the children but not the siblings or the
  // parent. Depth starts at 1 for the root and bounds the recursion through Content.
  bool Element(XmlElement& element, std::map<std::string, std::string> scope, int depth) {
    if (depth > kMaxDepth) return Fail("elements nested too deep");
    const size_t start = p_;
    Take("<");
    std::string qname;
    if (!QName(qname)) return false;
    std::vector<RawAttribute> raw;
    bool empty = false;
    while (true) {
      const bool spaced = SkipSpace();
      if (Take("/>")) {
        empty = true;
        break;
      }
      if (At(">")) break;
      if (p_ >= s_.size()) return Fail("a start tag that does not end");
      if (!spaced) return Fail("attributes must be separated by space");
      RawAttribute attribute;
      attribute.at = p_;
      if (!QName(attribute.qname)) return false;
      SkipSpace();
      if (!Take("=")) return Fail("'=' expected after the attribute " + attribute.qname);
      SkipSpace();
      if (!AttributeValue(attribute.value)) return false;
      // Compares names as written; two prefixes for one namespace can be caught only after
      // resolving, further down.
      for (const RawAttribute& earlier : raw) {
        if (earlier.qname == attribute.qname) {
          p_ = attribute.at;
          return Fail("the attribute " + attribute.qname + " given twice");
        }
      }
      raw.push_back(std::move(attribute));
    }
    const size_t afterTag = p_;

    // All declarations are entered before anything is resolved, since '<p:a xmlns:p="u"/>' uses
    // its prefix before declaring it.
    for (const RawAttribute& attribute : raw) {
      bool isDeclaration = false;
      if (!Declare(scope, attribute, isDeclaration)) return false;
    }
    if (!Resolve(scope, qname, true, element.space, element.name, start)) return false;
    for (const RawAttribute& attribute : raw) {
      if (attribute.qname == "xmlns" || attribute.qname.compare(0, 6, "xmlns:") == 0) continue;
      XmlAttribute resolved;
      if (!Resolve(scope, attribute.qname, false, resolved.space, resolved.name, attribute.at)) {
        return false;
      }
      // With p and q both bound to 'u', p:x and q:x are the same attribute and are refused here.
      for (const XmlAttribute& earlier : element.attributes) {
        if (earlier.space == resolved.space && earlier.name == resolved.name) {
          p_ = attribute.at;
          return Fail("the attribute {" + resolved.space + "}" + resolved.name + " given twice");
        }
      }
      resolved.value = attribute.value;
      element.attributes.push_back(std::move(resolved));
    }
    // Declare moves the cursor back to point its faults at an attribute, so it has to be restored
    // before reading on.
    p_ = afterTag;
    if (empty) return true;
    Take(">");
    return Content(element, qname, scope, depth);
  }

  bool Content(XmlElement& element, const std::string& qname,
               const std::map<std::string, std::string>& scope, int depth) {
    while (true) {
      if (p_ >= s_.size()) return Fail("the element " + qname + " does not end");
      if (Take("</")) {
        std::string closing;
        const size_t at = p_;
        if (!QName(closing)) return false;
        // Names are compared with their prefixes: an end tag must repeat the start tag's spelling,
        // even if another prefix names the same namespace.
        if (closing != qname) {
          p_ = at;
          return Fail("</" + closing + "> where </" + qname + "> belongs");
        }
        SkipSpace();
        if (!Take(">")) return Fail("an end tag that does not end");
        return true;
      }
      if (Take("<!--")) {
        if (!Comment()) return false;
      } else if (Take("<![CDATA[")) {
        const size_t end = s_.find("]]>", p_);
        if (end == std::string::npos) return Fail("a CDATA section that does not end");
        element.text += s_.substr(p_, end - p_);
        p_ = end + 3;
      } else if (Take("<?")) {
        if (!ProcessingInstruction()) return false;
      } else if (At("<!")) {
        // The tests run from the longer openings to the shorter; put before them, this one would
        // swallow comments and CDATA sections.
        return Fail("a declaration inside an element");
      } else if (At("<")) {
        // The child is built in place. The reference stays valid during the call, because the
        // recursion adds to the child's own list and not to this one.
        element.children.emplace_back();
        if (!Element(element.children.back(), scope, depth + 1)) return false;
      } else if (Take("&")) {
        if (!Reference(element.text)) return false;
      } else {
        if (At("]]>")) return Fail("']]>' in character data");
        const char c = s_[p_++];
        // A pair of carriage return and line feed, or a carriage return alone, becomes one line
        // feed.
        if (c == '\r') {
          if (p_ < s_.size() && s_[p_] == '\n') ++p_;
          element.text += '\n';
        } else {
          element.text += c;
        }
      }
    }
  }

  const std::string& s_;
  size_t p_ = 0;
  bool ok_ = true;
  std::string fault_;
};

}  // namespace

// An attribute with a prefix is passed over even if its local name matches. The pointer leads into
// this element and lasts only while its attribute list is unchanged.
const XmlAttribute* XmlElement::Attribute(const std::string& attributeName) const {
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.space.empty() && attribute.name == attributeName) return &attribute;
  }
  return nullptr;
}

// Looks at direct children only and keeps document order; none found gives an empty vector. The
// pointers lead into this element, so the document must outlive them.
std::vector<const XmlElement*> XmlElement::Children(const std::string& childSpace,
                                                    const std::string& childName) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& child : children) {
    if (child.space == childSpace && child.name == childName) found.push_back(&child);
  }
  return found;
}

XmlDocument ReadStrictXml(const std::string& bytes) {
  return Reader(bytes).Read();
}
