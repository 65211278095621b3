#include "vcl/bit_btn.h"

#include "vcl/form.h"

TApplyResult TBitBtn::ApplyProperty(TPropertyReader& reader) {
  static const TChoice<TBitBtnKind> kKinds[] = {{"bkCustom", TBitBtnKind::bkCustom}};
  if (reader.Is("OnClick")) return reader.Result(reader.Notify(OnClick));
  if (reader.Is("Kind")) return reader.Result(reader.Choice(kKinds, kind_));
  return TControl::ApplyProperty(reader);
}

bool TBitBtn::CreateHandle(HWND parent, int id) {
  const DWORD tabStop = InTabOrder() ? WS_TABSTOP : 0;
  HWND button = CreateWindowExW(
      0, L"BUTTON", caption_, WS_CHILD | WS_VISIBLE | tabStop | BS_PUSHBUTTON | BS_TEXT, left_,
      top_, width_, height_, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      GetModuleHandleW(nullptr), nullptr);
  if (!button) return false;
  AttachHandle(button);
  HFONT font = parentFont_ ? owner_.Font().Handle() : font_.Handle();
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return true;
}

void TBitBtn::HandleCommand(WORD code) {
  // A form disabled under a modal box takes no input. Windows keeps clicks from reaching the
  // children of a disabled window; Wine lets some through, which would start a second press
  // inside the first one's message box.
  if (code == BN_CLICKED && IsWindowEnabled(owner_.Handle())) Click();
}

void TBitBtn::Click() {
  OnClick(this);
}
