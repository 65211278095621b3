// The environment a program the runner starts gets: the runner's own, with the runner's
// additions in place of what they name.
#pragma once

#include <string>
#include <vector>

// `inherited`: an environment block as Windows hands one out (NAME=value entries, each ended by
// a zero, the block by one more). `additions`: NAME=value entries; each replaces an inherited
// entry of the same name, in whatever letter case. The result is a block of the same form, for
// CreateProcessW with CREATE_UNICODE_ENVIRONMENT.
std::vector<wchar_t> EnvironmentBlock(const wchar_t* inherited,
                                      const std::vector<std::wstring>& additions);

// The environment a test program gets: `inherited` without any variable GoogleTest reads (its
// GTEST_..., the build systems' TESTBRIDGE_..., TEST_TMPDIR, TEST_PREMATURE_EXIT_FILE,
// XML_OUTPUT_FILE, TERM, TMPDIR) and the project's own KELVORN_..., through which the tests are
// pointed at other programs and settings, with `additions` (the runner sets TEMP itself).
std::vector<wchar_t> TestProgramEnvironment(const wchar_t* inherited,
                                            const std::vector<std::wstring>& additions);
