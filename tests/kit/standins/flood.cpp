// A test program of a broken build, never shipped: it writes without end, in lines of a
// megabyte and more, far more than the runner keeps. The Windows test kit must keep to its
// bounds, end it once it has written more than it keeps, and fail the step, saying so.
#include <windows.h>

#include <string>

int main() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::string piece(1 << 20, 'x');
  for (unsigned long line = 0;; ++line) {
    DWORD written = 0;
    if (!WriteFile(out, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr)) {
      return 1;
    }
    if (line % 8 == 7) WriteFile(out, "\n", 1, &written, nullptr);
  }
}
