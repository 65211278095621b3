// The shipped program's manifest held to Windows' own rules for application manifests, read from
// the program as the loader finds it. Wine's loader is more lenient than Windows': it starts a
// program whose manifest Windows refuses, so the rules are judged on the XML itself. Each rule is
// seen refusing a planted copy of the manifest with one thing changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "manifest_rules.h"
#include "program_manifest.h"
#include "test_files.h"

namespace {

#ifdef _WIN64
// A 64-bit test build judges the manifest as that of an amd64 program and plants x86 as the wrong
// machine. kOwnMachine is also what the program's PE header is compared with, so the tests and the
// shipped program have to be built for the same width.
const std::string kOwnMachine = "amd64", kOtherMachine = "x86";
#else
// In a 32-bit build the roles swap: x86 is accepted beside "*", and the case "the other machine"
// plants amd64.
const std::string kOwnMachine = "x86", kOtherMachine = "amd64";
#endif

const std::string kVersion = std::to_string(KELVORN_VERSION_MAJOR) + "." +
                             std::to_string(KELVORN_VERSION_MINOR) + "." +
                             std::to_string(KELVORN_VERSION_PATCH) + ".0";

// Reduces the faults to the set of rule names, so the tests compare which rules are broken,
// whatever the order of the faults or the number of faults under one rule. `details` is appended
// to and not cleared, so a caller passes an empty string.
std::set<std::string> RulesBroken(const std::string& manifest, std::string& details) {
  std::set<std::string> rules;
  for (const ManifestFault& fault : ManifestFaults(manifest, kOwnMachine)) {
    rules.insert(fault.rule);
    // Each fault gets its line here, even when its rule is already in the set, so a failure
    // message shows what the set has folded together.
    details += fault.rule + ": " + fault.detail + "\n";
  }
  return rules;
}

// The baseline for the planted copies: they expect an exact set of rules, so a fault already in
// the unchanged manifest would turn up in their results as well.
TEST(ProgramResources, TheManifestKeepsWindowsRulesForApplicationManifests) {
  const std::wstring program = ShippedProgram();
  // Comes before the rules are judged, since they are judged for kOwnMachine. When the header
  // cannot be read, ProgramMachine returns a text such as "not a PE program", which then shows in
  // the failure.
  ASSERT_EQ(ProgramMachine(program), kOwnMachine) << "the shipped program of this width";
  const std::string manifest = ProgramManifest(program);
  // ProgramManifest gives an empty string when the file cannot be loaded as well as when the
  // resource is missing, so either cause stops the test here.
  ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";
  std::string details;
  // The comparison runs first and the message is streamed only on failure, so `details` is already
  // filled when it is printed.
  EXPECT_EQ(RulesBroken(manifest, details), std::set<std::string>()) << details << manifest;
}

// One change to the manifest and the exact outcome expected of it. The suites below fill it by
// position, so the order of the fields matters.
struct Planted {
  const char* what;
  std::string from;             // found once in the shipped manifest ...
  // May be empty, which deletes `from`, as the case "no uiAccess" does.
  std::string to;               // ... and put in its place
  std::set<std::string> rules;  // the rules the copy breaks; none for a form Windows takes
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Planted. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Planted& planted, std::ostream* out) {
  *out << planted.what;
}

class PlantedManifest : public testing::TestWithParam<Planted> {};

// Runs once for each Planted of the three suites below. The sets are compared for equality, so a
// case fails when its change goes unnoticed and also when it sets off a second rule.
TEST_P(PlantedManifest, BreaksExactlyTheRulesItWasMadeToBreak) {
  const std::string manifest = ProgramManifest(ShippedProgram());
  ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";
  const Planted& planted = GetParam();
  const size_t at = manifest.find(planted.from);
  // Without this a case whose text no longer occurs in the manifest would have nothing to replace,
  // so rewording the manifest means updating the cases too.
  ASSERT_NE(at, std::string::npos) << planted.from << " is not in " << manifest;
  // The search resumes one character after the first match, so even an overlapping repeat is
  // found. A text that occurs twice could put the change in another element than the one the case
  // names.
  ASSERT_EQ(manifest.find(planted.from, at + 1), std::string::npos) << planted.from << " twice";
  std::string copy = manifest;
  copy.replace(at, planted.from.size(), planted.to);
  std::string details;
  EXPECT_EQ(RulesBroken(copy, details), planted.rules) << details << copy;
}

const char kCommonControls[] = "name=\"Microsoft.Windows.Common-Controls\"";
// Type and name are matched together because type="win32" also stands in the Common Controls
// identity and would be found twice on its own.
const char kProgramIdentity[] = "type=\"win32\" name=\"Kelvorn.Kelvorn\"";
const std::string kProgramVersion = "name=\"Kelvorn.Kelvorn\" version=\"" + kVersion + "\"";
// The tail pins the match to the identity directly before the description. A replacement has to
// put that tail back, or the copy would lose the end of one element and the start of the next.
const char kProgramMachine[] = "processorArchitecture=\"*\"/><description>";
// The whole element, because giving it a prefix changes every tag in it. It has to match the
// manifest character for character, with no space between the elements.
const char kTrust[] =
    "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
    "<requestedExecutionLevel level=\"highestAvailable\" uiAccess=\"false\"/>"
    "</requestedPrivileges></security></trustInfo>";

// Each copy expects "well-formed" alone, so text that fails as XML must not add faults of other
// rules. The bytes C0 AF spell "/" (0x2F) in two bytes where one is enough, and ED A0 80 would
// decode to the surrogate U+D800. A hex escape runs on through every hex digit, so it ends
// properly here only because "r" is not one. A document type declaration is legal XML but is
// counted under this rule too.
INSTANTIATE_TEST_SUITE_P(
    NotWellFormed, PlantedManifest,
    testing::Values(
        Planted{"an end tag that does not match", "</assembly>", "</assemblies>", {"well-formed"}},
        Planted{"an unquoted attribute value",
                "manifestVersion=\"1.0\"",
                "manifestVersion=1.0",
                {"well-formed"}},
        Planted{"a bare ampersand",
                "<description>Kelvorn<",
                "<description>Kelvorn & Co<",
                {"well-formed"}},
        Planted{"an entity no manifest declares",
                "<description>Kelvorn<",
                "<description>Kelvorn &copy;<",
                {"well-formed"}},
        Planted{"an overlong UTF-8 sequence",
                "<description>Kelvorn",
                "<description>Kelv\xC0\xAFrn",
                {"well-formed"}},
        Planted{"a UTF-16 surrogate in UTF-8",
                "<description>Kelvorn",
                "<description>Kelv\xED\xA0\x80rn",
                {"well-formed"}},
        Planted{"a control character",
                "<description>Kelvorn",
                "<description>Kelv\x01rn",
                {"well-formed"}},
        Planted{"another encoding declared",
                "encoding=\"UTF-8\"",
                "encoding=\"UTF-16\"",
                {"well-formed"}},
        Planted{"an attribute given twice",
                kProgramIdentity,
                "type=\"win32\" type=\"win32\" name=\"Kelvorn.Kelvorn\"",
                {"well-formed"}},
        Planted{"a prefix that is not declared",
                "<description>Kelvorn</description>",
                "<k:description>Kelvorn</k:description>",
                {"well-formed"}},
        Planted{"a second root element", "</assembly>", "</assembly><assembly/>", {"well-formed"}},
        Planted{"a document type declaration",
                "standalone=\"yes\"?>",
                "standalone=\"yes\"?><!DOCTYPE assembly>",
                {"well-formed"}},
        Planted{"two dashes inside a comment",
                "<description>",
                "<!-- a -- b --><description>",
                {"well-formed"}},
        Planted{"the XML declaration after a space",
                "<?xml version",
                " <?xml version",
                {"well-formed"}},
        Planted{"'<' inside an attribute value",
                "level=\"highestAvailable\"",
                "level=\"highest<Available\"",
                {"well-formed"}},
        Planted{"']]>' in character data",
                "<description>Kelvorn<",
                "<description>Kelvorn]]><",
                {"well-formed"}}));

// The empty sets guard against a checker that is too strict. A byte order mark may precede the XML
// declaration, though a space there is a fault in the suite above. 65535 is the largest value of a
// 16-bit version number. The dpiAware value has to be judged after parsing: &#116; is "t", so
// "&#116;rue" reads as "true", and the spaces around "True/PM" do not count.
INSTANTIATE_TEST_SUITE_P(
    FormsWindowsTakes, PlantedManifest,
    testing::Values(
        Planted{"a byte order mark first", "<?xml version", "\xEF\xBB\xBF<?xml version", {}},
        Planted{"comments and line ends between elements",
                "<description>",
                "\r\n  <!-- what it is -->\r\n  <description>",
                {}},
        Planted{"trustInfo in asm.v2",
                "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"",
                "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\"",
                {}},
        Planted{"trustInfo by a prefix",
                kTrust,
                "<v3:trustInfo xmlns:v3=\"urn:schemas-microsoft-com:asm.v3\"><v3:security>"
                "<v3:requestedPrivileges><v3:requestedExecutionLevel level=\"highestAvailable\" "
                "uiAccess=\"false\"/></v3:requestedPrivileges></v3:security></v3:trustInfo>",
                {}},
        Planted{"the level asInvoker", "level=\"highestAvailable\"", "level=\"asInvoker\"", {}},
        Planted{"the level requireAdministrator",
                "level=\"highestAvailable\"",
                "level=\"requireAdministrator\"",
                {}},
        Planted{"the program's own machine",
                kProgramMachine,
                "processorArchitecture=\"" + kOwnMachine + "\"/><description>",
                {}},
        Planted{"the highest version",
                kProgramVersion,
                "name=\"Kelvorn.Kelvorn\" version=\"65535.65535.65535.65535\"",
                {}},
        Planted{"a GUID in capitals",
                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                "{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",
                {}},
        Planted{"dpiAware True/PM with space around it",
                ">true</dpiAware>",
                "> True/PM </dpiAware>",
                {}},
        Planted{
            "dpiAware as a CDATA section", ">true</dpiAware>", "><![CDATA[true]]></dpiAware>", {}},
        Planted{"dpiAware through a character reference",
                ">true</dpiAware>",
                ">&#116;rue</dpiAware>",
                {}}));

// These copies stay well-formed, so each reaches the one rule it breaks. The expected names have
// to equal ManifestFault's `rule` strings exactly. Some cases sit right at a limit: 65536 is one
// more than a version number may be, and the changed GUID and publisher token differ in their last
// digit only. Misspelling the Common Controls name leaves a valid identity in place, so what is
// reported is that the required one is absent. Settings under the wrong namespace are reported as
// a dpiAware fault.
INSTANTIATE_TEST_SUITE_P(
    BrokenRules, PlantedManifest,
    testing::Values(
        Planted{"the root in asm.v2",
                "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"",
                "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v2\"",
                {"root"}},
        Planted{"manifestVersion 2.0",
                "manifestVersion=\"1.0\"",
                "manifestVersion=\"2.0\"",
                {"manifestVersion"}},
        Planted{"no manifestVersion", " manifestVersion=\"1.0\"", "", {"manifestVersion"}},
        Planted{"the program's type win64",
                kProgramIdentity,
                "type=\"win64\" name=\"Kelvorn.Kelvorn\"",
                {"identity.type"}},
        Planted{"the program without a name", " name=\"Kelvorn.Kelvorn\"", "", {"identity.name"}},
        Planted{"a version of three numbers",
                kProgramVersion,
                "name=\"Kelvorn.Kelvorn\" version=\"1.0.0\"",
                {"identity.version"}},
        Planted{"a version of five numbers",
                kProgramVersion,
                "name=\"Kelvorn.Kelvorn\" version=\"1.0.0.0.0\"",
                {"identity.version"}},
        Planted{"a version number over 65535",
                kProgramVersion,
                "name=\"Kelvorn.Kelvorn\" version=\"1.0.0.65536\"",
                {"identity.version"}},
        Planted{"a version with a letter",
                kProgramVersion,
                "name=\"Kelvorn.Kelvorn\" version=\"1.0.x.0\"",
                {"identity.version"}},
        Planted{"a version with an empty number",
                kProgramVersion,
                "name=\"Kelvorn.Kelvorn\" version=\"1..0.0\"",
                {"identity.version"}},
        Planted{"the other machine",
                kProgramMachine,
                "processorArchitecture=\"" + kOtherMachine + "\"/><description>",
                {"identity.architecture"}},
        Planted{"a second identity",
                "<description>",
                "<assemblyIdentity type=\"win32\" name=\"Other\" version=\"1.0.0.0\" "
                "processorArchitecture=\"*\"/><description>",
                {"identity"}},
        Planted{"Common Controls 5",
                "version=\"6.0.0.0\"",
                "version=\"5.82.0.0\"",
                {"common-controls"}},
        Planted{"Common Controls of another publisher",
                "6595b64144ccf1df",
                "6595b64144ccf1dd",
                {"common-controls"}},
        Planted{"Common Controls without a language", " language=\"*\"", "", {"common-controls"}},
        Planted{"Common Controls of type win64",
                std::string("type=\"win32\" ") + kCommonControls,
                std::string("type=\"win64\" ") + kCommonControls,
                {"common-controls"}},
        Planted{"no Common Controls",
                kCommonControls,
                "name=\"Microsoft.Windows.Common-Control\"",
                {"common-controls"}},
        Planted{"trustInfo in asm.v1",
                "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"",
                "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v1\"",
                {"trustInfo"}},
        Planted{"a level Windows does not know",
                "level=\"highestAvailable\"",
                "level=\"highest\"",
                {"executionLevel"}},
        Planted{"two execution levels",
                "uiAccess=\"false\"/>",
                "uiAccess=\"false\"/><requestedExecutionLevel level=\"asInvoker\" "
                "uiAccess=\"false\"/>",
                {"executionLevel"}},
        Planted{"uiAccess true", "uiAccess=\"false\"", "uiAccess=\"true\"", {"uiAccess"}},
        Planted{"no uiAccess", " uiAccess=\"false\"", "", {"uiAccess"}},
        Planted{"a GUID of no Windows",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da79}",
                {"supportedOS"}},
        Planted{"dpiAware under a misspelt namespace",
                "SMI/2005/WindowsSettings",
                "SMI/2005/WindowzSettings",
                {"dpiAware"}},
        Planted{"dpiAware yes", ">true</dpiAware>", ">yes</dpiAware>", {"dpiAware"}},
        Planted{"the settings under asm.v1",
                "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>",
                "<application xmlns=\"urn:schemas-microsoft-com:asm.v1\"><windowsSettings>",
                {"dpiAware"}}));

}  // namespace
