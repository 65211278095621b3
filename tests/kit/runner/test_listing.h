// What the kit knows of its test programs' tests: the list made when the kit was built, which of
// them a run's GoogleTest filter takes, and what a run's report (its XML, GoogleTest's form meant
// for machines) says of each, so that a step passes only when every listed test ran and passed or
// told why it was skipped.
#pragma once

#include <map>
#include <string>
#include <vector>

// kit\<width>\tests.list, made by tests/kit/list_tests.py when the kit was built: one
// "program<TAB>full name" a line ("Suite.Name", "Prefix/Suite.Name/0"); each program's names, in
// order.
std::map<std::string, std::vector<std::string>> ParseKitTestList(const std::string& text);

// Whether GoogleTest's filter ("POSITIVE[-NEGATIVE]", each ':'-separated patterns with * and ?)
// takes the test of this full name.
bool FilterTakes(const std::string& filter, const std::string& name);

struct ReportedTest {
  enum Result { Passed, Failed, Skipped, NotRun };
  std::string name;
  Result result = NotRun;
  std::string message;  // a failure's or a skip's
};

struct TestReport {
  bool read = false;  // a well-formed report of GoogleTest's
  std::string fault;  // why not
  std::vector<ReportedTest> tests;
};

TestReport ParseTestReport(const std::string& xml);
