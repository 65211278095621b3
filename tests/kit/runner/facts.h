// What the results tell of the machine they came from.
#pragma once

#include <windows.h>

#include <string>

struct SystemFacts {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  std::wstring windows;    // "Windows 10.0 build 19045.3803 (Windows 10 Pro 22H2)"
  bool windows64 = false;  // the system is 64-bit, whatever this program is
  int dpi = 96;            // the screen's pixels per inch
  // How the screen draws the form's font at this resolution, which the layout follows:
  // "MS Sans Serif, 13 pixels high at -11" on Windows at 96 dpi.
  std::wstring formFont;
  UINT ansiCodePage = 0;
  bool administrator = false;  // running with administrator rights (elevated, where UAC is on)
  bool wine = false;
};

SystemFacts ReadSystemFacts();
