// The manifest checker's XML reader, both ways: each form that XML allows is read (and read as
// the characters it stands for), and each malformed form of it is refused. A reader that refuses
// what Windows reads fails a good manifest; one that reads what XML forbids passes a bad one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "strict_xml.h"

namespace {

// One case of the table. For a refused document rootText is not compared, and the cases below
// leave it empty.
struct Document {
  const char* what;
  std::string bytes;
  bool wellFormed;
  std::string rootText;  // for a document that is read: the root's character data
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Document. It makes a failing case appear under its description.
void PrintTo(const Document& document, std::ostream* out) {
  *out << document.what;
}

class StrictXml : public testing::TestWithParam<Document> {};

TEST_P(StrictXml, ReadsWhatXmlAllowsAndRefusesItsMalformedForms) {
  const Document& document = GetParam();
  const XmlDocument read = ReadStrictXml(document.bytes);
  // ASSERT and not EXPECT, because the text of a document with the wrong verdict would say nothing
  // more. The fault is printed when a good document was refused, which shows the byte where
  // reading stopped.
  ASSERT_EQ(read.wellFormed, document.wellFormed)
      << document.what << (read.wellFormed ? ": read" : ": refused, " + read.fault);
  if (document.wellFormed) {
    EXPECT_EQ(read.root.text, document.rootText) << document.what;
  }
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// Puts the declaration in front, so that the cases also go through the reading of version,
// encoding and standalone. It is 55 bytes long: a fault at byte 55 lies at the first byte of the
// argument.
std::string Declared(const std::string& rest) {
  return kDeclaration + rest;
}

// Covers the three places where an instruction may stand: before, inside and after the root.
// Inside, it splits the text without leaving a trace, so 'x' and 'y' join to 'xy'. The malformed
// forms stand after the root, where a reader that stops at the root's end tag would miss them.
INSTANTIATE_TEST_SUITE_P(
    ProcessingInstructions, StrictXml,
    testing::Values(Document{"one between the declaration and the root",
                             Declared("<?keep this?><a>x</a>"), true, "x"},
                    Document{"one after the root", Declared("<a>x</a><?keep this?>"), true, "x"},
                    Document{"one after the root, with no data",
                             Declared("<a>x</a>\r\n<?keep?>\r\n"), true, "x"},
                    Document{"one inside the root, left out of its text",
                             Declared("<a>x<?keep this?>y</a>"), true, "xy"},
                    Document{"a target that only starts with xml",
                             Declared("<?xml-stylesheet href='s'?><a/>"), true, ""},
                    Document{"the declaration again after the root",
                             Declared("<a/><?xml version='1.0'?>"), false, ""},
                    Document{"a target xml in other letters", Declared("<a/><?XmL x?>"), false, ""},
                    Document{"one that does not end", Declared("<a/><?keep this"), false, ""},
                    Document{"no space between target and data", Declared("<a/><?keep'this'?>"),
                             false, ""},
                    Document{"no target", Declared("<a/><? this?>"), false, ""}));

// The good cases cover the four lengths of UTF-8 that a reference can turn into: 233 is 0xE9 and
// gives C3 A9. The bad ones fail at different points: '&#12a;' on a digit, '&#;' for having none,
// '&#xD800;' on the finished value, and '&#x110000;' on the limit. The attribute case checks only
// that its references are accepted, as the root's text is all that is compared.
INSTANTIATE_TEST_SUITE_P(
    CharacterReferences, StrictXml,
    testing::Values(
        Document{"decimal, one byte in UTF-8", Declared("<a>&#65;</a>"), true, "A"},
        Document{"decimal, two bytes", Declared("<a>&#233;</a>"), true, "\xC3\xA9"},
        Document{"hexadecimal, three bytes", Declared("<a>&#x4E2D;</a>"), true, "\xE4\xB8\xAD"},
        Document{"hexadecimal in small letters", Declared("<a>&#x4e2d;</a>"), true, "\xE4\xB8\xAD"},
        Document{"hexadecimal in capitals, four bytes", Declared("<a>&#x1F6A0;</a>"), true,
                 "\xF0\x9F\x9A\xA0"},
        Document{"hexadecimal with leading zeros", Declared("<a>&#x0000041;</a>"), true, "A"},
        Document{"in an attribute value", Declared("<a b='&#x41;&#66;'>&#x10FFFF;</a>"), true,
                 "\xF4\x8F\xBF\xBF"},
        Document{"no digits", Declared("<a>&#;</a>"), false, ""},
        Document{"no hexadecimal digits", Declared("<a>&#x;</a>"), false, ""},
        Document{"a letter in a decimal one", Declared("<a>&#12a;</a>"), false, ""},
        Document{"a digit hexadecimal lacks", Declared("<a>&#x4G;</a>"), false, ""},
        Document{"an X in capitals", Declared("<a>&#X41;</a>"), false, ""},
        Document{"no semicolon", Declared("<a>&#65</a>"), false, ""},
        Document{"to NUL", Declared("<a>&#0;</a>"), false, ""},
        Document{"to a control character", Declared("<a>&#x1B;</a>"), false, ""},
        Document{"to a surrogate", Declared("<a>&#xD800;</a>"), false, ""},
        Document{"to U+FFFE", Declared("<a>&#xFFFE;</a>"), false, ""},
        Document{"beyond Unicode", Declared("<a>&#x110000;</a>"), false, ""},
        Document{"far beyond Unicode", Declared("<a>&#99999999999;</a>"), false, ""},
        Document{"an entity nobody declared", Declared("<a>&nbsp;</a>"), false, ""}));

// The byte order mark is dropped only at the start; inside the root it is U+FEFF, an allowed
// character, and stays in the text. Two cut-short cases differ: after E4 B8 comes '<', which is no
// continuation byte, while F0 9F 98 runs into the end of the input. U+FFFF is valid UTF-8 and is
// refused only as a character. When adding cases, note that a \x escape takes in every hexadecimal
// digit after it, so a letter from a to f or a digit must not follow directly.
INSTANTIATE_TEST_SUITE_P(
    Utf8, StrictXml,
    testing::Values(
        Document{"characters of one to four bytes",
                 Declared("<a>a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80</a>"), true,
                 "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        Document{"characters of three and four bytes in names and values",
                 Declared("<\xE4\xB8\xAD b\xF0\x90\x80\x80='\xE4\xB8\xAD\xF0\x9F\x98\x80'/>"), true,
                 ""},
        Document{"a byte order mark before the declaration", "\xEF\xBB\xBF" + Declared("<a>x</a>"),
                 true, "x"},
        Document{"the last character of Unicode", Declared("<a>\xF4\x8F\xBF\xBF</a>"), true,
                 "\xF4\x8F\xBF\xBF"},
        Document{"a stray continuation byte", Declared("<a>x\x80y</a>"), false, ""},
        Document{"a lead byte without its continuation", Declared("<a>\xC3</a>"), false, ""},
        Document{"three bytes cut short", Declared("<a>\xE4\xB8</a>"), false, ""},
        Document{"four bytes cut short by the end", Declared("<a/>\xF0\x9F\x98"), false, ""},
        Document{"an overlong two-byte form", Declared("<a>\xC0\xAF</a>"), false, ""},
        Document{"an overlong three-byte form", Declared("<a>\xE0\x80\xAF</a>"), false, ""},
        Document{"an overlong four-byte form", Declared("<a>\xF0\x80\x80\xAF</a>"), false, ""},
        Document{"a surrogate in UTF-8", Declared("<a>\xED\xA0\x80</a>"), false, ""},
        Document{"beyond Unicode in UTF-8", Declared("<a>\xF4\x90\x80\x80</a>"), false, ""},
        Document{"a lead byte that UTF-8 never uses", Declared("<a>\xF8\x88\x80\x80\x80</a>"),
                 false, ""},
        Document{"a byte order mark inside", Declared("<a>\xEF\xBB\xBF</a>"), true, "\xEF\xBB\xBF"},
        Document{"U+FFFF in UTF-8", Declared("<a>\xEF\xBF\xBF</a>"), false, ""}));

}  // namespace
