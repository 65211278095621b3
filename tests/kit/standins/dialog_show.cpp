// The dialog of a broken build that the Windows test kit must fail, never shipped: a dialog of
// the system's class made from a template of its own, captioned as the program, saying the
// right message first and then an error, with a second button.
#include "check/drive_io.h"

#include <cstring>

#include "vcl/application.h"
#include "vcl/show_message.h"

namespace {
// A dialog template is a sequence of WORDs: the dialog's header, then each control's.
class Template {
 public:
  void Word(WORD value) { words_[size_++] = value; }
  void Text(const wchar_t* text) {
    do Word(*text);
    while (*text++);
  }
  void Align() {
    if (size_ % 2) Word(0);
  }
  void Control(WORD id, WORD kind, DWORD style, short x, short y, short cx, short cy,
               const wchar_t* text) {
    Align();
    DLGITEMTEMPLATE item = {style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
    std::memcpy(words_ + size_, &item, sizeof item);
    size_ += sizeof item / sizeof(WORD);
    Word(0xFFFF);
    Word(kind);
    Text(text);
    Word(0);  // no creation data
  }
  LPCDLGTEMPLATEW Get() { return reinterpret_cast<LPCDLGTEMPLATEW>(words_); }

 private:
  alignas(DWORD) WORD words_[1024] = {};
  size_t size_ = 0;
};

INT_PTR CALLBACK Answer(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}
}  // namespace

namespace drive_io {
void Show(const char* text) {
  wchar_t wide[256];
  ProgramTextToWide(text, wide, 256);
  const DLGTEMPLATE header = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 4, 0, 0, 200, 80};
  static Template made;
  const auto* raw = reinterpret_cast<const WORD*>(&header);
  for (size_t i = 0; i < sizeof header / sizeof(WORD); ++i) made.Word(raw[i]);
  made.Word(0);  // no menu
  made.Word(0);  // the dialog class
  made.Text(Application.Title());
  made.Control(0xFFFF, 0x0082, SS_LEFT, 10, 10, 180, 10, wide);
  made.Control(0xFFFE, 0x0082, SS_LEFT, 10, 25, 180, 10,
               L"\u9519\u8BEF 5: \u62D2\u7EDD\u8BBF\u95EE");
  made.Control(IDOK, 0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 55, 50, 14, L"OK");
  made.Control(IDCANCEL, 0x0080, BS_PUSHBUTTON | WS_TABSTOP, 110, 55, 50, 14, L"Retry");
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), made.Get(), MessageOwner(), Answer, 0);
}
}  // namespace drive_io
