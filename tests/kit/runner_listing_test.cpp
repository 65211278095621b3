// How the kit counts its tests: the list made when it was built, the tests each run's filter
// takes, and what each run's report says, read as GoogleTest writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/test_listing.h"

namespace {

// Feeds the kit's three readers short texts in the forms they meet: a list of programs and tests,
// filters against single names, and an XML report. Tests are named throughout as suite, dot, test,
// so that what was listed, what a filter takes and what a report says can be matched by name.
TEST(KitTestList, ReadsTheListTheKitWasBuiltWith) {
  // The byte order mark, either line ending and the blank line are passed over. A line counts only
  // with a tab and a program before it, so the last two add nothing.
  const auto steps = ParseKitTestList(
      "\xEF\xBB\xBFunit_tests\tA.B\r\nunit_tests\tA.C\r\ne2e_tests\tP/W.X/0\n\n"
      "no tab here\n\tno program\n");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps.at("unit_tests"), (std::vector<std::string>{"A.B", "A.C"}));
  EXPECT_EQ(steps.at("e2e_tests"), (std::vector<std::string>{"P/W.X/0"}));
}

TEST(KitTestList, TakesWhatGoogleTestsFilterTakes) {
  const struct {
    const char* filter;
    const char* name;
    bool taken;
  } cases[] = {
      {"", "Window.Opens", true},
      {"*", "Window.Opens", true},
      {"Soak.*", "Soak.AThousandPresses", true},
      {"Soak.*", "Window.Opens", false},
      {"-HighDpi.*:Soak.*:WritesNothing.*", "Window.Opens", true},
      {"-HighDpi.*:Soak.*:WritesNothing.*", "Soak.AThousandPresses", false},
      {"-HighDpi.*:Soak.*:WritesNothing.*", "HighDpi.TheButton", false},
      {"Window.*:Message*-Window.Holds*", "Window.Opens", true},
      {"Window.*:Message*-Window.Holds*", "Window.HoldsOneButton", false},
      {"Window.*:Message*-Window.Holds*", "MessagePath.Shows/1", true},
      {"Styles/*.Frames?/0", "Styles/BorderStyle.FramesA/0", true},
      {"Styles/*.Frames?/0", "Styles/BorderStyle.FramesAB/0", false},
      {"Window.Opens", "Window.OpensWide", false},
      {"-*", "Window.Opens", false},
  };
  for (const auto& c : cases) {
    // Patterns part at ':' and those after '-' take names out again: Window.HoldsOneButton fits
    // Window.* but is dropped by Window.Holds*. A '?' stands for exactly one character, so
    // FramesAB is refused.
    EXPECT_EQ(FilterTakes(c.filter, c.name), c.taken) << c.filter << " / " << c.name;
  }
}

TEST(KitTestList, ReadsWhatEachTestsReportSays) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<testsuites tests=\"4\" name=\"AllTests\">\n"
      "  <testsuite name=\"A\" tests=\"3\">\n"
      "    <testcase name=\"Passes\" status=\"run\" result=\"completed\" classname=\"A\" />\n"
      "    <testcase name=\"Fails\" status=\"run\" result=\"completed\" classname=\"A\">\n"
      "      <failure message=\"x.cpp:1&#x0A;Expected: 1\" "
      "type=\"\"><![CDATA[x.cpp:1]]></failure>\n"
      "    </testcase>\n"
      "    <testcase name=\"Skips\" status=\"run\" result=\"skipped\" classname=\"A\">\n"
      "      <skipped message=\"needs 144 dpi\" />\n"
      "    </testcase>\n"
      "  </testsuite>\n"
      "  <testsuite name=\"P/B\" tests=\"1\">\n"
      "    <testcase name=\"Case/0\" status=\"notrun\" result=\"suppressed\" classname=\"P/B\" />\n"
      "  </testsuite>\n"
      "</testsuites>\n";
  const TestReport report = ParseTestReport(xml);
  // Stops here on a failed read, and below on a wrong count, because the later lines index into
  // tests.
  ASSERT_TRUE(report.read) << report.fault;
  ASSERT_EQ(report.tests.size(), 4u);
  EXPECT_EQ(report.tests[0].name, "A.Passes");
  EXPECT_EQ(report.tests[0].result, ReportedTest::Passed);
  EXPECT_EQ(report.tests[1].result, ReportedTest::Failed);
  // The escaped line feed in the attribute comes back as a real line break.
  EXPECT_EQ(report.tests[1].message, "x.cpp:1\nExpected: 1");
  EXPECT_EQ(report.tests[2].result, ReportedTest::Skipped);
  EXPECT_EQ(report.tests[2].message, "needs 144 dpi");
  EXPECT_EQ(report.tests[3].name, "P/B.Case/0");
  EXPECT_EQ(report.tests[3].result, ReportedTest::NotRun);

  for (const char* broken : {"", "<testsuites>", "<?xml version=\"1.0\"?><other/>",
                             "<testsuites><testsuite></testsuites>"}) {
    // Nothing at all, an unclosed root, a root of another name and a wrongly closed suite each
    // leave the report unread, so a cut-off file is not taken for a run's result.
    EXPECT_FALSE(ParseTestReport(broken).read) << broken;
  }
  EXPECT_TRUE(ParseTestReport("<testsuites tests=\"0\"/>").tests.empty());
}

}  // namespace
