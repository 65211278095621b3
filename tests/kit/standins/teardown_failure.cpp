// A test program of a broken build, never shipped: its test passes, and its global tear-down
// fails. The Windows test kit must fail the step, saying where it failed.
#include <gtest/gtest.h>

namespace {
class FailingTearDown : public testing::Environment {
 public:
  void TearDown() override { ADD_FAILURE() << "the global tear-down failed"; }
};

const testing::Environment* const kFailing = testing::AddGlobalTestEnvironment(new FailingTearDown);
}  // namespace

TEST(Passing, Plainly) {
  SUCCEED();
}
