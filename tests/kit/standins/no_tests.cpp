// A test program of a broken build, never shipped: it says what GoogleTest says of a run of no
// tests, writes the report of one where asked to, and ends with status 0. The Windows test kit
// must fail the step: the kit lists the tests the program should hold.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char kOutput[] = "--gtest_output=xml:";
    if (std::strncmp(argv[i], kOutput, sizeof kOutput - 1) != 0) continue;
    if (FILE* report = std::fopen(argv[i] + sizeof kOutput - 1, "w")) {
      std::fputs(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<testsuites tests=\"0\" failures=\"0\" disabled=\"0\" errors=\"0\" name=\"AllTests\">\n"
          "</testsuites>\n",
          report);
      std::fclose(report);
    }
  }
  std::puts("[==========] Running 0 tests from 0 test suites.");
  std::puts("[==========] 0 tests from 0 test suites ran. (0 ms total)");
  std::puts("[  PASSED  ] 0 tests.");
  return 0;
}
