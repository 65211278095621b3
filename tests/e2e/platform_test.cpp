// Runs when Wine was told which Windows to report; skipped elsewhere.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Platform, ReportsTheWindowsItWasSetTo) {
  const char* expected = std::getenv("KELVORN_EXPECT_WINDOWS");
  if (!expected) GTEST_SKIP() << "runs when Wine reports a chosen Windows";
  // RtlGetVersion tells the version as it is, whatever the calling program's manifest says.
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto getVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(getVersion, nullptr);
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_EQ(getVersion(&version), 0);
  EXPECT_EQ(std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion),
            expected);
}

}  // namespace
