/*
 * Checks that a default title is the path's file name without folder, drive or extension,
 * lower-cased from its second letter on, both over a table of paths and in buffers too small to
 * hold it.
 */
#include "vcl/app_title.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TitleCase {
  std::wstring path;
  std::wstring title;
};

class DefaultTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(DefaultTitle, FromExecutablePath) {
  wchar_t out[260];
  const size_t length = DefaultTitleFromPath(GetParam().path, out, 260);
  EXPECT_EQ(std::wstring(out, length), GetParam().title);
  EXPECT_EQ(out[length], L'\0');
}

// The name ends at its first dot, so my.tool.exe gives my and .hidden gives nothing; the dot in
// dir.v2 belongs to a folder and cuts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultTitle,
    testing::Values(TitleCase{L"C:\\Tools\\KELVORN.EXE", L"Kelvorn"},
                    TitleCase{L"C:\\Tools\\Kelvorn.exe", L"Kelvorn"},
                    TitleCase{L"my.tool.exe", L"my"},
                    TitleCase{L"\\\\server\\share\\dir.v2\\Kelvorn.exe", L"Kelvorn"},
                    TitleCase{L"Z:/unix/style/KelVorn.EXE", L"Kelvorn"},
                    TitleCase{L"D:KELVORN", L"Kelvorn"}, TitleCase{L"C:\\dir\\.hidden", L""},
                    TitleCase{L"C:\\dir\\noext", L"noext"}, TitleCase{L"", L""},
                    // The first letter keeps its case, whatever it is.
                    TitleCase{L"c:\\x\\kELVORN.exe", L"kelvorn"}));

TEST(DefaultTitle, CutsToTheBufferAndStaysTerminated) {
  wchar_t out[4] = {L'x', L'x', L'x', L'x'};
  // Four places hold three letters and the terminator, which the returned count leaves out.
  EXPECT_EQ(DefaultTitleFromPath(L"C:\\KELVORN.EXE", out, 4), 3u);
  EXPECT_EQ(std::wstring(out), L"Kel");
  EXPECT_EQ(DefaultTitleFromPath(L"C:\\KELVORN.EXE", out, 0), 0u);
}

}  // namespace
