// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// text, captioned "Error", with an error icon.
#include "check/drive_io.h"

namespace drive_io {
void Show(const char* text) {
  // The messages are held in code page 936, as the real dialog reads them.
  wchar_t wide[64] = {};
  MultiByteToWideChar(936, 0, text, -1, wide, 64);
  MessageBoxW(nullptr, wide, L"Error", MB_OK | MB_ICONERROR);
}
}  // namespace drive_io
