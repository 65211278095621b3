// Where a Windows test finds the programs it needs. The one who runs it may name each in the
// environment (ctest names the build's); otherwise each lies where the Windows test kit puts
// it, relative to the test program's own folder, wherever the kit was unpacked.
#pragma once

#include <windows.h>

#include <string>

// The kit holds each width's test programs in kit/win32 or kit/win64, the probe in the folder
// probe beside them, and the shipped programs at its top: Kelvorn.exe and win64/Kelvorn.exe.
#ifdef _WIN64
#define KELVORN_KIT_PROGRAM L"..\\..\\win64\\Kelvorn.exe"
#else
#define KELVORN_KIT_PROGRAM L"..\\..\\Kelvorn.exe"
#endif

// The folder of the running test program, ending in a backslash.
inline std::wstring OwnFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length < path.size() ? length : 0);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The file that the environment variable names, or else the one at `kitPlace` from here.
inline std::wstring TestFile(const wchar_t* variable, const wchar_t* kitPlace) {
  std::wstring named(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(variable, named.data(), static_cast<DWORD>(named.size()));
  if (length && length < named.size()) return named.substr(0, length);
  const std::wstring relative = OwnFolder() + kitPlace;
  std::wstring full(32768, L'\0');
  const DWORD fullLength =
      GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  return fullLength && fullLength < full.size() ? full.substr(0, fullLength) : relative;
}

// The shipped program of this test program's width.
inline std::wstring ShippedProgram() {
  return TestFile(L"KELVORN_PROGRAM", KELVORN_KIT_PROGRAM);
}

// The same window over a drive stand-in that answers as the test says.
inline std::wstring ProbeProgram() {
  return TestFile(L"KELVORN_PROBE", L"probe\\Kelvorn.exe");
}
