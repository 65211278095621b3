// What the kit tells: each line on the console as the run goes, and all of it, with the details
// a maintainer sends back, in kit-results.txt at the end.
#pragma once

#include <string>
#include <vector>

std::string Utf8(const std::wstring& text);
std::wstring FromCodePage(const std::string& bytes, unsigned codePage);
// UTF-8, as the test programs and their reports write it.
std::wstring Widen(const std::string& text);
// The parts, with `between` between each two.
std::wstring Joined(const std::vector<std::wstring>& parts, const wchar_t* between);

// To the console as text, or as UTF-8 where the output goes to a file or a pipe.
void Print(const std::wstring& text);

class Report {
 public:
  // On the console and in the results.
  void Say(const std::wstring& line);
  // In the results only: the details behind a line said.
  void Detail(const std::wstring& line);
  // Writes the results in UTF-8 with a byte order mark and CR LF line ends, so that Notepad
  // shows them, as the file `name`: into `folder`, or into `fallback` where `folder` cannot take
  // it (`refused` then tells Windows' error). Returns the file's path, or an empty one where
  // neither could be written.
  std::wstring Write(const std::wstring& folder, const std::wstring& fallback,
                     const std::wstring& name, unsigned long& refused) const;

 private:
  std::vector<std::wstring> lines_;
};
