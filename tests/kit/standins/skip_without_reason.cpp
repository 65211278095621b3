// A test program of a broken build, never shipped: one of its tests skips itself giving no
// reason, which the Windows test kit must fail, beside one that gives its reason and one that
// passes.
#include <gtest/gtest.h>

TEST(Skipping, WithoutAReason) {
  GTEST_SKIP();
}

TEST(Skipping, WithAReason) {
  GTEST_SKIP() << "needs a drive that answers";
}

TEST(Passing, Plainly) {
  SUCCEED();
}
