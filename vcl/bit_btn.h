// The bitmap button. Kelvorn's has no glyph, so it is a plain push button underneath, which
// keeps the platform's keyboard handling, look and accessibility.
#pragma once

#include "vcl/control.h"

class TBitBtn : public TControl {
 public:
  explicit TBitBtn(TForm& owner) : TControl(owner) {}

  TApplyResult ApplyProperty(TPropertyReader& reader) override;
  bool CreateHandle(HWND parent, int id) override;
  void HandleCommand(WORD code) override;
  bool IsPushButton() const override { return true; }

  // Runs the button's OnClick as a press would.
  void Click();

  TNotifyEvent OnClick;

 private:
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
};
