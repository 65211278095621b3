/*
 * Turns three kinds of text into answers about tests: the kit's list into names by program, a
 * filter into a yes or no for one name, and an XML report into a result for each test case. The
 * list and the filter share Split, which keeps empty parts, so its callers drop those themselves.
 * The report's form and root are checked before any case is read, and a fault there leaves the
 * tests empty.
 */
#include "test_listing.h"

#include "tests/windows/strict_xml.h"

namespace {
// Gives at least one part: "a::b" cut at ':' gives "a", "" and "b", and an empty text gives one
// empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A star tries the rest of the pattern at each remaining place, the name's end included: "a*c" on
// "abc" tries "bc", then "c", which matches.
bool Matches(const char* pattern, const char* name) {
  for (;;) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (Matches(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*pattern) return !*name;
    if (!*name || (*pattern != '?' && *pattern != *name)) return false;
    ++pattern;
    ++name;
  }
}

bool AnyMatches(const std::string& patterns, const std::string& name) {
  for (const std::string& pattern : Split(patterns, ':')) {
    if (!pattern.empty() && Matches(pattern.c_str(), name.c_str())) return true;
  }
  return false;
}
}  // namespace

std::map<std::string, std::vector<std::string>> ParseKitTestList(const std::string& text) {
  std::map<std::string, std::vector<std::string>> steps;
  // A UTF-8 byte order mark left in place would become part of the first program's name.
  const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  for (const std::string& raw : Split(marked ? text.substr(3) : text, '\n')) {
    const std::string line = WithoutLineEnd(raw);
    const size_t tab = line.find('\t');
    // This also drops the empty part after the last line end.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    steps[line.substr(0, tab)].push_back(line.substr(tab + 1));
  }
  return steps;
}

bool FilterTakes(const std::string& filter, const std::string& name) {
  // Only the first dash divides: "A.*-A.Slow" takes the tests of A except A.Slow, and "-A.*", with
  // nothing before the dash, takes all but A's.
  const size_t dash = filter.find('-');
  const std::string positive = filter.substr(0, dash);
  const std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
  return (positive.empty() || AnyMatches(positive, name)) && !AnyMatches(negative, name);
}

TestReport ParseTestReport(const std::string& xml) {
  TestReport report;
  const XmlDocument document = ReadStrictXml(xml);
  if (!document.wellFormed) {
    report.fault = document.fault;
    return report;
  }
  if (document.root.name != "testsuites") {
    report.fault = "its root is <" + document.root.name + ">, not <testsuites>";
    return report;
  }
  for (const XmlElement* suite : document.root.Children("", "testsuite")) {
    for (const XmlElement* test : suite->Children("", "testcase")) {
      ReportedTest reported;
      const XmlAttribute* name = test->Attribute("name");
      const XmlAttribute* suiteName = test->Attribute("classname");
      reported.name = (suiteName ? suiteName->value : "") + "." + (name ? name->value : "");
      const XmlAttribute* status = test->Attribute("status");
      const XmlAttribute* result = test->Attribute("result");
      const auto failures = test->Children("", "failure");
      const auto skips = test->Children("", "skipped");
      // The order of these cases matters: a test that did not run is not judged further, and a
      // failure outweighs a skip.
      if (!status || status->value != "run") {
        reported.result = ReportedTest::NotRun;
      } else if (!failures.empty()) {
        reported.result = ReportedTest::Failed;
        const XmlAttribute* message = failures[0]->Attribute("message");
        reported.message = message ? message->value : "";
      } else if ((result && result->value == "skipped") || !skips.empty()) {
        reported.result = ReportedTest::Skipped;
        const XmlAttribute* message = skips.empty() ? nullptr : skips[0]->Attribute("message");
        reported.message = message ? message->value : "";
      } else if (result && result->value == "completed") {
        reported.result = ReportedTest::Passed;
      } else {
        // An absent or unknown result must not count as a pass.
        reported.result = ReportedTest::NotRun;
      }
      report.tests.push_back(reported);
    }
  }
  report.read = true;
  return report;
}
