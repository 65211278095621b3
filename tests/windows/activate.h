// Makes a window of the test program the active one. On Windows, SetActiveWindow does nothing
// for a program in the background, as a test program started from a console is; brought to the
// front first (which the Windows test kit's runner allows its test programs), the window is the
// active one. Under Wine either call is enough.
#pragma once

#include <windows.h>

inline void Activate(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
}
