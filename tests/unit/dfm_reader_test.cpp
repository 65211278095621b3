/*
 * Reads form descriptions through DfmTree and compares what comes out as plain text. Read parses
 * one text and returns either the dump of its tree or one line naming the error, so a single
 * string comparison covers nesting, order, kinds and values. The broken descriptions go to Parse
 * directly, so that the line and the fault are checked apart. Several tests parse into a static
 * tree and so depend on Parse clearing what it held before, which a later test checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/dfm_tree.h"

namespace {

// A character outside ASCII, or below the blank, becomes # and its decimal code, so a line break
// inside a value shows as #13#10 and cannot be taken for the end of a line of the dump.
std::string Narrow(const std::wstring& wide) {
  std::string out;
  for (wchar_t c : wide) {
    if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "#" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return out;
}

// Folds A to Z alone, whatever the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// One line a node, names folded as the format compares them, values decoded.
void Dump(const DfmTree& tree, const DfmObject& object, int depth, std::string& out) {
  // Two blanks a level: an object's properties and its nested objects both stand two blanks deeper
  // than its own line.
  const std::string indent(depth * 2, ' ');
  out += indent + "object " + Lower(object.name) + ": " + Lower(object.className) + "\n";
  for (size_t i = 0; i < object.propertyCount; ++i) {
    const DfmProperty& property = tree.Property(object, i);
    out += indent + "  " + Lower(property.name) + " = ";
    switch (property.value.kind) {
      case DfmValueKind::Integer:
        out += "int " + std::to_string(property.value.integer);
        break;
      case DfmValueKind::Identifier:
        out += "ident " + Lower(property.value.source);
        break;
      case DfmValueKind::String: {
        // One place more than the text needs, for the terminator that DfmDecodeString writes; the
        // resize below drops it again.
        std::wstring text(property.value.textLength + 1, L'\0');
        const size_t length = DfmDecodeString(property.value, text.data(), text.size());
        // The length the parser noted must be the one decoding gives: 'it''s'#13#10'x'#20320 makes
        // 4 + 2 + 1 + 1 = 8 characters.
        EXPECT_EQ(length, property.value.textLength);
        text.resize(length);
        out += "string '" + Narrow(text) + "'";
        break;
      }
      case DfmValueKind::Set: {
        out += "set [";
        // A copy of the view, since the loop uses it up member by member; an empty set runs the
        // loop no times and comes out as set [].
        std::string_view rest = property.value.source;
        std::string_view member;
        bool first = true;
        while (DfmNextSetMember(rest, member)) {
          out += (first ? "" : ",") + Lower(member);
          first = false;
        }
        out += "]";
        break;
      }
    }
    out += "\n";
  }
  // Nested objects follow the properties, as in the format itself, which refuses a property after
  // a nested object.
  for (const DfmObject* child = tree.FirstChild(object); child; child = tree.NextSibling(*child)) {
    Dump(tree, *child, depth + 1, out);
  }
}

// A failed parse comes back as text too, so a test can search the result for the message. The
// result is a string of its own and stays good when the next call reuses the tree.
std::string Read(const std::string& text) {
  static DfmTree tree;
  DfmError error;
  if (!tree.Parse(text, error)) {
    return "error at line " + std::to_string(error.line) + ": " + error.message;
  }
  std::string out;
  Dump(tree, tree.Root(), 0, out);
  return out;
}

const char kCanonical[] = R"(object Form1: TForm1
  Left = 192
  Caption = ' Kelvorn 2010-04-01'
  Color = clBtnFace
  Font.Height = -11
  Font.Style = []
  object BitBtn1: TBitBtn
    Caption = 'Check VM'
    Font.Style = [fsBold]
    OnClick = BitBtn1Click
  end
end
)";

// Names and identifiers are folded here as Dump folds them; string values keep their letter case.
const char kCanonicalTree[] =
    "object form1: tform1\n"
    "  left = int 192\n"
    "  caption = string ' Kelvorn 2010-04-01'\n"
    "  color = ident clbtnface\n"
    "  font.height = int -11\n"
    "  font.style = set []\n"
    "  object bitbtn1: tbitbtn\n"
    "    caption = string 'Check VM'\n"
    "    font.style = set [fsbold]\n"
    "    onclick = ident bitbtn1click\n";

// The numbers and codes of the last spelling come to the same values: $C0 is 12 * 16 = 192, -$B is
// -11, and #32 and #$20 are both the blank.
TEST(DfmReader, EverySpellingOfTheFormGivesOneTree) {
  const std::vector<std::string> spellings = {
      kCanonical,
      // Windows line ends, tabs, a byte-order mark, and no final line break.
      "\xEF\xBB\xBFobject Form1: TForm1\r\n\tLeft = 192\r\n\tCaption = ' Kelvorn 2010-04-01'\r\n"
      "\tColor = clBtnFace\r\n\tFont.Height = -11\r\n\tFont.Style = []\r\n"
      "\tobject BitBtn1: TBitBtn\r\n\t\tCaption = 'Check VM'\r\n\t\tFont.Style = [fsBold]\r\n"
      "\t\tOnClick = BitBtn1Click\r\n\tend\r\nend",
      // Keywords and names in other letter cases; blanks squeezed out.
      "OBJECT Form1:TForm1 Left=192 Caption=' Kelvorn 2010-04-01' Color=CLBTNFACE "
      "Font.Height=-11 Font.Style=[] Object BitBtn1:TBitBtn Caption='Check VM' "
      "Font.Style=[ fsBold ] OnClick=BitBtn1Click End END",
      // Strings as character codes and joined runs, numbers in hexadecimal.
      "object Form1: TForm1\n  Left = $C0\n  Caption = #32'Kelvorn'#32 +\n    '2010-04-01'\n"
      "  Color = clBtnFace\n  Font.Height = -$B\n  Font.Style = [\n  ]\n"
      "  object BitBtn1: TBitBtn\n    Caption = 'Check'#$20'VM'\n    Font.Style = [\n"
      "      fsBold]\n    OnClick = BitBtn1Click\n  end\nend\n",
  };
  for (const std::string& spelling : spellings) {
    EXPECT_EQ(Read(spelling), kCanonicalTree) << spelling;
  }
}

// A hexadecimal number is taken as a 32-bit pattern, so $FFFFFFFF gives -1, while a decimal one
// must lie within the signed range: 2147483648 is among the broken cases. The empty string is
// still a string value, of no characters.
TEST(DfmReader, TakesQuotesCodesAndNumbersAtTheirLimits) {
  EXPECT_EQ(Read("object A: TA\n  S = 'it''s'#13#10'x'#20320\n  N = -2147483648\n"
                 "  M = 2147483647\n  H = $FFFFFFFF\n  B = True\n  E = ''\nend"),
            "object a: ta\n"
            "  s = string 'it's#13#10x#20320'\n"
            "  n = int -2147483648\n"
            "  m = int 2147483647\n"
            "  h = int -1\n"
            "  b = ident true\n"
            "  e = string ''\n");
}

// The two ends after C close C and then B, so D is a second child of A and stands at B's depth.
TEST(DfmReader, KeepsSiblingsInOrderAndNestsDeeper) {
  EXPECT_EQ(Read("object A: TA\n object B: TB\n  object C: TC\n  end\n end\n"
                 " object D: TD\n  X = 1\n end\nend"),
            "object a: ta\n  object b: tb\n    object c: tc\n  object d: td\n    x = int 1\n");
}

struct BrokenCase {
  const char* text;
  // Counted from 1, and the line where the reader notices the fault, which may come after the one
  // where it began.
  int line;
  // A part of the message, not the whole, so the wording around it may change.
  const char* fault;
};

class DfmReaderBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(DfmReaderBroken, NamesTheLineAndTheFault) {
  static DfmTree tree;
  DfmError error;
  ASSERT_FALSE(tree.Parse(GetParam().text, error)) << GetParam().text;
  EXPECT_EQ(error.line, GetParam().line) << GetParam().text;
  EXPECT_NE(std::string(error.message).find(GetParam().fault), std::string::npos)
      << "message: " << error.message;
  // The tree must hold nothing after a failure, even where objects were read before the fault.
  EXPECT_TRUE(tree.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DfmReaderBroken,
    testing::Values(
        BrokenCase{"", 1, "empty"}, BrokenCase{"  \n\n", 3, "empty"},
        BrokenCase{"Left = 1", 1, "expected object"},
        BrokenCase{"object Form1: TForm1\n  Left = 1\n", 3,
                   "missing end of object (opened at line 1)"},
        BrokenCase{"object Form1 TForm1\nend", 1, "expected ': ClassName'"},
        BrokenCase{"object TForm1\nend", 2, "expected ': ClassName'"},
        BrokenCase{"object Form1: 12\nend", 1, "class name"},
        BrokenCase{"object Form1: TForm1\n  Left 1\nend", 2, "expected '=' after Left"},
        BrokenCase{"object Form1: TForm1\n  Left = =\nend", 2, "expected a value for Left"},
        BrokenCase{"object Form1: TForm1\n  Left =", 2, "ends before the value of Left"},
        BrokenCase{"object Form1: TForm1\n  Caption = 'open\nend", 2, "closing quote"},
        BrokenCase{"object Form1: TForm1\n  Caption = 'a' +\nend", 3,
                   "expected a string after '+'"},
        BrokenCase{"object Form1: TForm1\n  Caption = #\nend", 2, "without a character code"},
        BrokenCase{"object Form1: TForm1\n  Caption = #65536\nend", 2, "above 65535"},
        BrokenCase{"object Form1: TForm1\n  Caption = #0\nend", 2, "#0"},
        BrokenCase{"object Form1: TForm1\n  Caption = '\xC4\xE3'\nend", 2, "outside ASCII"},
        BrokenCase{"object Form1: TForm1\n  Left = 2147483648\nend", 2, "32-bit range"},
        BrokenCase{"object Form1: TForm1\n  Left = -2147483649\nend", 2, "32-bit range"},
        BrokenCase{"object Form1: TForm1\n  Left = $123456789\nend", 2, "longer than 8"},
        BrokenCase{"object Form1: TForm1\n  Left = 1.5\nend", 2, "does not take"},
        BrokenCase{"object Form1: TForm1\n  Left = 12px\nend", 2, "does not take"},
        BrokenCase{"object Form1: TForm1\n  Glyph.Data = {\n 0A0B }\nend", 2, "Glyph.Data"},
        BrokenCase{"object Form1: TForm1\n  Items = (\n 'a')\nend", 2, "does not take"},
        BrokenCase{"object Form1: TForm1\n  Font.Style = [fsBold\nend", 3, "expected ',' or ']'"},
        BrokenCase{"object Form1: TForm1\n  Font.Style = [fsBold,]\nend", 2, "ends in ','"},
        BrokenCase{"object Form1: TForm1\n  Font.Style = [1]\nend", 2, "expected a name"},
        BrokenCase{"object Form1: TForm1\n  Font.Style = [fsBold", 2, "without its closing ']'"},
        BrokenCase{"object Form1: TForm1\n  object B: TB\n  end\n  Left = 1\nend", 4,
                   "property after a nested object"},
        BrokenCase{"object Form1: TForm1\nend\nobject Form2: TForm2\nend", 3, "after the end"},
        BrokenCase{"object Form1: TForm1\n  inherited B: TB\n  end\nend", 2, "inherited"},
        BrokenCase{"object Form1: TForm1\n  Left = 1 ;\nend", 2, "unexpected character ';'"},
        BrokenCase{"object Form1: TForm1\n  Left = 1\x01\nend", 2, "control character"},
        BrokenCase{"object Form1: TForm1\n  12 = 1\nend", 2, "expected a property"},
        BrokenCase{"object A.B: TForm1\nend", 1, "object's name"}));

TEST(DfmReader, RefusesNestingBeyondItsDepthAndObjectsBeyondItsRoom) {
  std::string deep;
  // One level too many: the loop runs kMaxDepth + 1 times, the root included. As many ends follow,
  // so depth is the only fault.
  for (int i = 0; i <= DfmTree::kMaxDepth; ++i) deep += "object A: TA\n";
  for (int i = 0; i <= DfmTree::kMaxDepth; ++i) deep += "end\n";
  EXPECT_NE(Read(deep).find("nested too deeply"), std::string::npos);

  std::string wide = "object A: TA\n";
  // kMaxObjects children and the root make one object too many; they are siblings, so the depth
  // limit stays out of it.
  for (size_t i = 0; i < DfmTree::kMaxObjects; ++i) wide += " object B: TB\n end\n";
  wide += "end\n";
  EXPECT_NE(Read(wide).find("too many objects"), std::string::npos);

  std::string many = "object A: TA\n";
  // One property more than the room. The repeated name is no fault to the reader, which must
  // complain of the number alone.
  for (size_t i = 0; i <= DfmTree::kMaxProperties; ++i) many += " P = 1\n";
  many += "end\n";
  EXPECT_NE(Read(many).find("too many properties"), std::string::npos);
}

// A description that takes the whole of a tree's room: every object and every property.
std::string FillingTheTree() {
  std::string text = "object A: TA\n";
  // Each object gets an equal share, so the property room is filled to its last place only while
  // kMaxProperties is a multiple of kMaxObjects.
  const size_t perObject = DfmTree::kMaxProperties / DfmTree::kMaxObjects;
  for (size_t object = 0; object < DfmTree::kMaxObjects; ++object) {
    // Object 0 is the root, opened above and closed by the return, so only the later ones open and
    // close here; that makes kMaxObjects in all.
    if (object > 0) text += " object B" + std::to_string(object) + ": TB\n";
    for (size_t property = 0; property < perObject; ++property) {
      // The value is the object's number, so a property that ended up under another object would
      // show in the dump.
      text += "  P" + std::to_string(property) + " = " + std::to_string(object) + "\n";
    }
    if (object > 0) text += " end\n";
  }
  return text + "end\n";
}

std::string DumpOf(const DfmTree& tree) {
  std::string out;
  Dump(tree, tree.Root(), 0, out);
  return out;
}

// The tests and the fuzzer read many descriptions into one tree: each must come out as a fresh
// tree reads it, whatever the one before left.
TEST(DfmReader, ATreeReadAgainGivesWhatAFreshTreeGives) {
  const std::string full = FillingTheTree();
  DfmTree fresh;
  DfmError error;
  ASSERT_TRUE(fresh.Parse(full, error)) << "line " << error.line << ": " << error.message;
  const std::string expected = DumpOf(fresh);
  // What the tree reads first: little, something that breaks off inside a nested object with an
  // open string, and as much as it holds.
  const struct {
    const char* before;
    std::string text;
  } kBefore[] = {
      {"a small form", kCanonical},
      {"a form that failed half way", "object A: TA\n P = 1\n object B: TB\n Q = 'open\nend"},
      {"a form that filled the tree", full},
  };
  for (const auto& before : kBefore) {
    // A new tree for each case, so that only the description named in it comes before the full
    // one.
    DfmTree reused;
    // The result is left unchecked because the second description is meant to fail.
    reused.Parse(before.text, error);
    ASSERT_TRUE(reused.Parse(full, error))
        << "after " << before.before << ", line " << error.line << ": " << error.message;
    EXPECT_EQ(DumpOf(reused), expected) << "after " << before.before;
  }
  // And a failed read leaves the tree empty, whatever it held.
  DfmTree failed;
  // Filled first, so that finding it empty afterwards shows that the failed read cleared it.
  ASSERT_TRUE(failed.Parse(full, error));
  EXPECT_FALSE(failed.Parse("object A: TA\n", error));
  EXPECT_TRUE(failed.Empty());
}

TEST(DfmReader, DecodingCutsToTheBufferAndStaysTerminated) {
  static DfmTree tree;
  DfmError error;
  ASSERT_TRUE(tree.Parse("object A: TA\n S = 'abcdef'\nend", error));
  wchar_t out[4];
  // Six characters into four places: abc and the terminator, and the count is of the characters
  // written, not of the whole text.
  EXPECT_EQ(DfmDecodeString(tree.Property(tree.Root(), 0).value, out, 4), 3u);
  EXPECT_EQ(std::wstring(out), L"abc");
}

}  // namespace
