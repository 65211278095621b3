/*
 * Gathers the facts about the machine into one struct, from the version call, the registry, the
 * process token and the screen. System functions that some Windows versions lack are looked up by
 * name while running, so the program still loads there, and a failed lookup leaves the default
 * value. Reading the facts also has a lasting effect: it makes the whole process DPI aware.
 */
#include "facts.h"

#include <vector>

#include "tests/desktop.h"

namespace {
template <class Function>
Function Lookup(const wchar_t* module, const char* name) {
  // The module handle is only looked up, not loaded, so this finds functions just in modules the
  // process already has.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

std::wstring RegistryText(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return {};
  }
  // Read whole, however long: the size asked for first, and again if it grew meanwhile.
  std::wstring text;
  DWORD type = 0;
  DWORD size = 0;
  // With no buffer given, the call succeeds and reports only the size in bytes.
  LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  std::vector<BYTE> value;
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    // The extra zeroed character leaves room beyond the stated size. When the value has grown, the
    // call below puts the new size in `size` and returns ERROR_MORE_DATA, and the next turn
    // allocates by that.
    value.assign(size + sizeof(wchar_t), 0);
    status = RegQueryValueExW(key, name, nullptr, &type, value.data(), &size);
    if (status == ERROR_SUCCESS) break;
  }
  if (status == ERROR_SUCCESS && type == REG_SZ) {
    // The size is in bytes and usually counts the terminator: "22H2" is stored as 10 bytes, giving
    // 5 characters, and the loop below drops the zero. A registry string may also lack one, which
    // is why the length isn't left to a terminator.
    text.assign(reinterpret_cast<const wchar_t*>(value.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
  } else if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    CopyMemory(&number, value.data(), sizeof number);
    // Numbers become decimal text, so callers handle both kinds of value alike; a value of another
    // type gives empty text, as a missing one does.
    text = std::to_wstring(number);
  }
  RegCloseKey(key);
  return text;
}

bool RunsAsAdministrator() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    // Where UAC is on, what counts is whether this process was raised; Windows XP has no such
    // notion and answers nothing.
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const BOOL known =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    // An answer about elevation is final, even when it is no; the group check below runs only when
    // there was none.
    if (known) return elevation.TokenIsElevated != 0;
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  BOOL member = FALSE;
  // Names the built-in Administrators group by its identifier, because its display name differs
  // between language versions of Windows. If this fails, `member` stays FALSE and the answer is
  // no.
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                               0, 0, 0, 0, &administrators)) {
    CheckTokenMembership(nullptr, administrators, &member);
    FreeSid(administrators);
  }
  return member != FALSE;
}
}  // namespace

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  // RtlGetVersion tells the version as it is, whatever this program's manifest says.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // Without this function the version stays 0.0 build 0.
  if (const auto getVersion = Lookup<GetVersion>(L"ntdll.dll", "RtlGetVersion")) {
    getVersion(&version);
  }
  facts.major = version.dwMajorVersion;
  facts.minor = version.dwMinorVersion;
  facts.build = version.dwBuildNumber;
  facts.windows = L"Windows " + std::to_wstring(facts.major) + L"." + std::to_wstring(facts.minor) +
                  L" build " + std::to_wstring(facts.build);
  const std::wstring update = RegistryText(L"UBR");
  if (!update.empty()) facts.windows += L"." + update;
  std::wstring product = RegistryText(L"ProductName");
  const std::wstring release = RegistryText(L"DisplayVersion");
  if (!release.empty()) product += L" " + release;
  if (version.szCSDVersion[0]) product += std::wstring(L" ") + version.szCSDVersion;
  if (!product.empty()) facts.windows += L" (" + product + L")";
  // Windows 11 still calls itself Windows 10 in the registry; its builds start at 22000.
  if (facts.major == 10 && facts.build >= 22000) facts.windows += L", that is Windows 11";

  using IsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
  BOOL wow64 = FALSE;
  if (const auto isWow64 = Lookup<IsWow64>(L"kernel32.dll", "IsWow64Process")) {
    isWow64(GetCurrentProcess(), &wow64);
  }
  // A 32-bit program learns of a 64-bit system by running under WOW64; a 64-bit program is proof
  // by itself.
  facts.windows64 = wow64 != FALSE || sizeof(void*) == 8;

  // The screen's real resolution, which Windows tells only a program aware of it.
  using SetAware = BOOL(WINAPI*)();
  // Must come before the screen is measured, as Windows tells an unaware process 96 whatever the
  // scaling.
  if (const auto setAware = Lookup<SetAware>(L"user32.dll", "SetProcessDPIAware")) setAware();
  HDC screen = GetDC(nullptr);
  facts.dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Scales the height from 96 dpi with rounding: at 96 it stays -11, and at 120 the exact -13.75
  // becomes -14.
  const int formFontHeight = MulDiv(-11, facts.dpi, 96);
  const ScreenFont formFont = MeasuredFormFont(formFontHeight);
  facts.formFont = std::wstring(formFont.face) + L", " + std::to_wstring(formFont.height) +
                   L" pixels high at " + std::to_wstring(formFontHeight);

  facts.ansiCodePage = GetACP();
  facts.administrator = RunsAsAdministrator();
  // Wine's ntdll exports this name, and the one in Windows doesn't.
  facts.wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return facts;
}
