// A test program of a broken build, never shipped: it writes 200 MB on one line and then
// 5 MB more in lines, far more than the runner keeps, and ends without a test run. The
// Windows test kit must keep to its bounds, reach its verdict and fail the step.
#include <windows.h>

#include <string>

namespace {
void Write(HANDLE out, const std::string& text) {
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
}  // namespace

int main() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::string piece(1 << 20, 'x');
  for (int i = 0; i < 200; ++i) Write(out, piece);
  Write(out, "\n");
  std::string lines;
  for (int i = 0; i < 1024; ++i) lines += std::string(1023, 'y') + "\n";
  for (int i = 0; i < 5; ++i) Write(out, lines);
  Write(out, "the end of the flood\n");
  return 0;
}
