// The real dialog, for a broken build that breaks something else (see broken_build_drive_io.cpp).
#include "check/drive_io.h"

#include "vcl/show_message.h"

namespace drive_io {
void Show(const char* text) {
  ShowMessage(text);
}
}  // namespace drive_io
