// The dialog of a broken build that the Windows test kit must fail, never shipped: the right
// message in the right place, with OK and Cancel.
#include "check/drive_io.h"

#include "vcl/application.h"
#include "vcl/show_message.h"

namespace drive_io {
void Show(const char* text) {
  wchar_t wide[256];
  ProgramTextToWide(text, wide, 256);
  MessageBoxW(MessageOwner(), wide, Application.Title(), MB_OKCANCEL);
}
}  // namespace drive_io
