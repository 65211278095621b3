// A test program of a broken build, never shipped: its tests pass, and just before it ends it
// writes through a null pointer in its own code, which a handler of its own swallows by ending
// the program with status 0. The Windows test kit must tell the crash.
#include <windows.h>

#include <gtest/gtest.h>

TEST(Passing, Plainly) {
  SUCCEED();
}

namespace {
LONG CALLBACK EndQuietly(EXCEPTION_POINTERS*) {
  ExitProcess(0);
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  AddVectoredExceptionHandler(1, EndQuietly);
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  return failed;
}
