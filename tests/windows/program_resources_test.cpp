// What the shipped program tells Windows about itself: its version, in the version resource
// that Explorer shows and in its manifest, is the project's; and the manifest, as the system
// parses it, gives the program the visual-styles common controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t* const kProgram = KELVORN_PROGRAM;
const std::wstring kVersionText = std::to_wstring(KELVORN_VERSION_MAJOR) + L"." +
                                  std::to_wstring(KELVORN_VERSION_MINOR) + L"." +
                                  std::to_wstring(KELVORN_VERSION_PATCH) + L".0";

std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return L"(none)";
  }
  return std::wstring(value, length && !value[length - 1] ? length - 1 : length);
}

TEST(ProgramResources, TheVersionResourceCarriesTheProjectVersion) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(kProgram, &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(kProgram, 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const DWORD high = MAKELONG(KELVORN_VERSION_MINOR, KELVORN_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, KELVORN_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);

  EXPECT_EQ(VersionString(info, L"FileVersion"), kVersionText);
  EXPECT_EQ(VersionString(info, L"ProductVersion"), kVersionText);
  EXPECT_EQ(VersionString(info, L"ProductName"), L"Kelvorn");
}

TEST(ProgramResources, TheManifestNamesTheVersionAndBindsCommonControlsSix) {
  HMODULE image = LoadLibraryExW(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
  ASSERT_NE(found, nullptr) << "no manifest";
  const char* text = static_cast<const char*>(LockResource(LoadResource(image, found)));
  const std::string manifest(text, SizeofResource(image, found));
  FreeLibrary(image);
  const std::string identity = "name=\"Kelvorn.Kelvorn\" version=\"" +
                               std::string(kVersionText.begin(), kVersionText.end()) + "\"";
  EXPECT_NE(manifest.find(identity), std::string::npos) << manifest;

  // The system's own reading of the manifest: in an activation context made from it, the
  // common controls come from version 6's side-by-side assembly, not from the system folder.
  // (Wine's version 6 reports version 5 from DllGetVersion, so the place is what tells.)
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = kProgram;
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the system refused the manifest: " << GetLastError();
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(context, &cookie));
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  wchar_t where[MAX_PATH] = {};
  GetModuleFileNameW(controls, where, MAX_PATH);
  CharLowerW(where);
  const std::wstring place = where;
  EXPECT_NE(place.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
            std::wstring::npos)
      << std::string(place.begin(), place.end());
  FreeLibrary(controls);
  DeactivateActCtx(0, cookie);
  ReleaseActCtx(context);
}

}  // namespace
