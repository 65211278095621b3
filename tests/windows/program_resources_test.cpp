// What the shipped program tells Windows about itself, read as Windows reads it: the version
// resource through its translation, as Explorer shows it, and the manifest through an
// activation context made from it, as the loader applies it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "program_manifest.h"
#include "test_files.h"

namespace {

const std::wstring kVersionText = std::to_wstring(KELVORN_VERSION_MAJOR) + L"." +
                                  std::to_wstring(KELVORN_VERSION_MINOR) + L"." +
                                  std::to_wstring(KELVORN_VERSION_PATCH) + L".0";

std::vector<BYTE> VersionInfo() {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(ShippedProgram().c_str(), &ignored);
  std::vector<BYTE> info(size);
  if (size && !GetFileVersionInfoW(ShippedProgram().c_str(), 0, size, info.data())) info.clear();
  return info;
}

// The string blocks the translation entry names, as "040904b0", the way Explorer finds them.
std::vector<std::wstring> TranslatedBlocks(const std::vector<BYTE>& info) {
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* entries = nullptr;
  UINT size = 0;
  std::vector<std::wstring> blocks;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&entries), &size)) {
    return blocks;
  }
  for (UINT i = 0; i < size / sizeof(Translation); ++i) {
    wchar_t block[16];
    wsprintfW(block, L"%04x%04x", entries[i].language, entries[i].codePage);
    blocks.push_back(block);
  }
  return blocks;
}

// A string of a block, or "(none)" when the block or the string is missing.
std::wstring VersionString(const std::vector<BYTE>& info, const std::wstring& block,
                           const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\" + block + L"\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return L"(none)";
  }
  return std::wstring(value, length && !value[length - 1] ? length - 1 : length);
}

TEST(ProgramResources, TheVersionResourceCarriesTheProjectVersion) {
  const std::vector<BYTE> info = VersionInfo();
  ASSERT_FALSE(info.empty()) << "no version resource";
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
}

// Explorer shows the strings of the block that the translation entry names; a translation that
// names no block shows none of them.
TEST(ProgramResources, EachStringIsFoundThroughTheTranslationAsExplorerFindsIt) {
  const std::vector<BYTE> info = VersionInfo();
  ASSERT_FALSE(info.empty()) << "no version resource";
  const std::vector<std::wstring> blocks = TranslatedBlocks(info);
  ASSERT_FALSE(blocks.empty()) << "no translation entry";
  const std::pair<const wchar_t*, std::wstring> kStrings[] = {
      {L"CompanyName", L"Kelvorn"},
      {L"FileDescription", L"Kelvorn: tells whether it runs inside a VMware virtual machine"},
      {L"FileVersion", kVersionText},
      {L"InternalName", L"Kelvorn"},
      {L"OriginalFilename", L"Kelvorn.exe"},
      {L"ProductName", L"Kelvorn"},
      {L"ProductVersion", kVersionText},
  };
  for (const std::wstring& block : blocks) {
    for (const auto& [name, value] : kStrings) {
      EXPECT_EQ(VersionString(info, block, name), value)
          << std::string(name, name + wcslen(name)) << " through the translation "
          << std::string(block.begin(), block.end());
    }
  }
}

// An activation context made from the program's manifest, as the loader makes one when the
// program starts.
class ManifestContext {
 public:
  ManifestContext() {
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program_.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    context_ = CreateActCtxW(&request);
    error_ = GetLastError();
  }
  ~ManifestContext() {
    if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
  }
  HANDLE Get() const { return context_; }
  DWORD Error() const { return error_; }
  // What QueryActCtxW answers for one class of information; empty when it does not.
  std::vector<BYTE> Query(ULONG infoClass) const {
    SIZE_T needed = 0;
    QueryActCtxW(0, context_, nullptr, infoClass, nullptr, 0, &needed);
    std::vector<BYTE> answer(needed);
    if (!needed || !QueryActCtxW(0, context_, nullptr, infoClass, answer.data(), needed, &needed)) {
      answer.clear();
    }
    return answer;
  }

 private:
  const std::wstring program_ = ShippedProgram();
  HANDLE context_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

TEST(ProgramResources, TheManifestNamesTheVersionAndBindsCommonControlsSix) {
  const std::string manifest = ProgramManifest(ShippedProgram());
  ASSERT_FALSE(manifest.empty()) << "no manifest";
  const std::string identity = "name=\"Kelvorn.Kelvorn\" version=\"" +
                               std::string(kVersionText.begin(), kVersionText.end()) + "\"";
  EXPECT_NE(manifest.find(identity), std::string::npos) << manifest;

  // In an activation context made from the manifest, the common controls come from version 6's
  // side-by-side assembly, not from the system folder. (Wine's version 6 reports version 5
  // from DllGetVersion, so the place is what tells.)
  ManifestContext context;
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE)
      << "the system refused the manifest: " << context.Error();
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(context.Get(), &cookie));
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
}

// The window is laid out for the screen's resolution by the program itself, so the manifest
// must say so where Windows looks: dpiAware, under its own namespace.
TEST(ProgramResources, TheManifestSaysDpiAwareUnderItsOwnNamespace) {
  using QuerySettings = BOOL(WINAPI*)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);
  const auto querySettings = reinterpret_cast<QuerySettings>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryActCtxSettingsW")));
  if (!querySettings) GTEST_SKIP() << "QueryActCtxSettingsW came with Windows 7";
  ManifestContext context;
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << context.Error();
  wchar_t value[32] = {};
  SIZE_T written = 0;
  ASSERT_TRUE(querySettings(0, context.Get(),
                            L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware",
                            value, 32, &written))
      << "no dpiAware setting under its namespace: " << GetLastError();
  EXPECT_STREQ(value, L"true");
}

// Each entry, as QueryActCtxW lays it out: a GUID and a type, and from Windows 10 version 1903
// on the highest version tested as well, which the size of the answer tells.
std::set<std::wstring> SupportedSystems(const std::vector<BYTE>& answer, bool& allOfTypeOs) {
  std::set<std::wstring> found;
  allOfTypeOs = true;
  if (answer.size() < sizeof(DWORD)) return found;
  DWORD count = 0;
  std::memcpy(&count, answer.data(), sizeof count);
  size_t header = sizeof(DWORD), stride = 20;  // GUID, type
  if (count && answer.size() == 8 + 32 * static_cast<size_t>(count)) header = 8, stride = 32;
  if (answer.size() < header + stride * count) return found;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* element = answer.data() + header + stride * i;
    GUID id;
    DWORD type = 0;
    std::memcpy(&id, element, sizeof id);
    std::memcpy(&type, element + sizeof id, sizeof type);
    if (type != 1 /* ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS */) {
      allOfTypeOs = false;
      continue;
    }
    wchar_t text[40];
    StringFromGUID2(id, text, 40);
    CharLowerW(text);
    found.insert(text);
  }
  return found;
}

TEST(ProgramResources, TheManifestNamesEachWindowsFromVistaToElevenAsSupported) {
  ManifestContext context;
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << context.Error();
  const std::vector<BYTE> answer = context.Query(CompatibilityInformationInActivationContext);
  ASSERT_FALSE(answer.empty()) << "no compatibility information: " << GetLastError();
  bool allOfTypeOs = false;
  const std::set<std::wstring> found = SupportedSystems(answer, allOfTypeOs);
  EXPECT_TRUE(allOfTypeOs);
  const std::set<std::wstring> expected = {
      L"{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
      L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  EXPECT_EQ(found, expected);
}

TEST(ProgramResources, TheManifestAsksForTheHighestRightsTheUserHas) {
  ManifestContext context;
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << context.Error();
  const std::vector<BYTE> answer = context.Query(RunlevelInformationInActivationContext);
  ASSERT_GE(answer.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION))
      << "no run level: " << GetLastError();
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
  std::memcpy(&level, answer.data(), sizeof level);
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_HIGHEST_AVAILABLE);
  EXPECT_EQ(level.UiAccess, 0u);
}

}  // namespace
