// A test program that the Windows test kit must pass, never shipped: a test asks IsBadReadPtr
// about an address that holds nothing, which faults inside a system DLL and is handled there,
// as Windows' own DLLs and the security software hooked into every process do.
#include <windows.h>

#include <gtest/gtest.h>

TEST(Probing, AnAddressThatHoldsNothing) {
  EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<const void*>(static_cast<ULONG_PTR>(0x10)), 16));
}
