/*
 * Reads variable-length text from Windows by asking for its size first and retrying with a larger
 * buffer when it has grown, and turns setting texts into bounded numbers.
 */
#include "settings.h"

bool ReadEnvironment(const wchar_t* name, std::wstring& value) {
  // The size asked for again until it holds still: the value may change between the calls.
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  while (size) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), size);
    // On success the length leaves out the terminator, so it is below size: "abc" needs 4 and
    // returns 3. A buffer too small returns the size needed, which is never below size, and the
    // loop goes round with that.
    if (length < size) {
      value.assign(buffer.data(), length);
      return true;
    }
    size = length;
  }
  value.clear();
  return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

std::wstring TemporaryFolder() {
  DWORD size = GetTempPathW(0, nullptr);
  while (size) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetTempPathW(size, buffer.data());
    if (length < size) {
      buffer.resize(length);
      if (!buffer.empty() && buffer.back() != L'\\') buffer += L'\\';
      return buffer;
    }
    size = length;
  }
  return {};
}

namespace {
// Digits alone, of any length, for a number from `lowest` to `highest`.
bool ParseWholeNumber(const std::wstring& text, DWORD lowest, DWORD highest, DWORD& number) {
  if (text.empty()) return false;
  DWORD value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<DWORD>(c - L'0');
    // Checked after each digit, so value cannot overflow however long the text: with a highest of
    // 3600 it reaches 36009 at most before it is refused. Leading zeros pass, "0005" giving 5, and
    // number stays untouched on failure.
    if (value > highest) return false;
  }
  if (value < lowest) return false;
  number = value;
  return true;
}
}  // namespace

bool ParseAnswerSeconds(const std::wstring& text, DWORD& seconds) {
  return ParseWholeNumber(text, 1, 3600, seconds);
}

bool ParseWaitScale(const std::wstring& text, DWORD& scale) {
  return ParseWholeNumber(text, 1, 20, scale);
}
