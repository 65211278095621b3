// A test program of a broken build, never shipped: every test skips itself with its reason, so
// that it proves nothing where it runs. The Windows test kit must tell its step not run, never
// passed.
#include <gtest/gtest.h>

TEST(Skipping, WithAReason) {
  GTEST_SKIP() << "needs a drive that answers";
}

TEST(Skipping, WithAnotherReason) {
  GTEST_SKIP() << "needs 120 or 144 dpi";
}
