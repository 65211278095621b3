// What a window's own menu (Alt+Space) offers, read as the user would find it.
#pragma once

#include <windows.h>

#include <vector>

// Wine's user32 adds "About Wine" to every window menu; Windows has no such line.
constexpr UINT kWineAboutCommand = 0xF141;

// The commands of the window menu in menu order, separators left out, whether greyed or not;
// under Wine without Wine's own line.
inline std::vector<UINT> WindowMenuCommands(HWND window) {
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  std::vector<UINT> commands;
  HMENU menu = GetSystemMenu(window, FALSE);
  const int count = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID;
    if (!GetMenuItemInfoW(menu, i, TRUE, &item) || (item.fType & MFT_SEPARATOR)) continue;
    if (wine && item.wID == kWineAboutCommand) continue;
    commands.push_back(item.wID);
  }
  return commands;
}

// What the menu of a fixed-size window holds on Windows: Move and Close.
inline std::vector<UINT> FixedSizeWindowMenu() {
  return {SC_MOVE, SC_CLOSE};
}
