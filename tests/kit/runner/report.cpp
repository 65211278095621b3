/*
 * Keeps a run's lines in memory and writes them out together as UTF-8. Say prints a line and keeps
 * it, Detail only keeps it, and Write puts the kept lines down in the order they came. No lock
 * guards them, so threads must not add to one Report at the same time.
 */
#include "report.h"

#include <windows.h>

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The length is passed rather than -1, so size counts no terminator. A length of 0 would make
  // the call fail, hence the early return.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring FromCodePage(const std::string& bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  const int size =
      MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size);
  return out;
}

void Print(const std::wstring& text) {
  const std::wstring line = text + L"\r\n";
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console, and WriteConsoleW works on nothing else; a
  // redirected output takes the UTF-8 bytes.
  if (GetConsoleMode(output, &mode)) {
    WriteConsoleW(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  } else {
    const std::string bytes = Utf8(line);
    WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

void Report::Say(const std::wstring& line) {
  Print(line);
  lines_.push_back(line);
}

void Report::Detail(const std::wstring& line) {
  lines_.push_back(line);
}

namespace {
bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure too, so that Write goes on to the next place.
  const bool whole =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return whole;
}
}  // namespace

std::wstring Report::Write(const std::wstring& folder, const std::wstring& fallback,
                           const std::wstring& name, unsigned long& refused) const {
  refused = 0;
  for (const std::wstring& place : {folder, fallback}) {
    if (place.empty()) continue;
    const std::wstring path = place + name;
    std::wstring text;
    // Built anew for each place, since the last line names the path it is written to.
    for (const std::wstring& line : lines_) text += line + L"\r\n";
    text += L"These results: " + path + L"\r\n";
    if (WriteWhole(path, "\xEF\xBB\xBF" + Utf8(text))) return path;
    // The first error stays: where folder gives 5 and fallback 112, refused is 5. It stays set
    // where fallback then succeeds, so a path returned with refused not 0 is the fallback's.
    if (!refused) refused = GetLastError();
  }
  return {};
}

std::wstring Widen(const std::string& text) {
  return FromCodePage(text, 65001 /* CP_UTF8 */);
}

std::wstring Joined(const std::vector<std::wstring>& parts, const wchar_t* between) {
  std::wstring text;
  for (const std::wstring& part : parts) text += (text.empty() ? L"" : between) + part;
  return text;
}
