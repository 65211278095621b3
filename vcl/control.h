// A windowed control on a form: its place, caption, font and tab order, read from the form's
// description before the window exists.
#pragma once

#include <windows.h>

#include <string_view>

#include "vcl/font.h"
#include "vcl/property_reader.h"
#include "vcl/types.h"

class TForm;

class TControl : public TObject {
 public:
  explicit TControl(TForm& owner) : owner_(owner) {}
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  virtual TApplyResult ApplyProperty(TPropertyReader& reader);
  // Creates the control's window inside its form's; false when the platform refuses.
  virtual bool CreateHandle(HWND parent, int id) = 0;
  // A notification the control sent to its form, handed back to the control itself.
  virtual void HandleCommand(WORD) {}
  // Push buttons take Enter when they have the focus, as on any dialog.
  virtual bool IsPushButton() const { return false; }

  // Moves and sizes by numerator/denominator, as a form does when its text measures
  // differently from the layout.
  void ScaleBounds(int numerator, int denominator);

  HWND Handle() const { return handle_; }
  // The longest name a control keeps; a description that names one longer is refused.
  static constexpr size_t kMaxNameLength = 63;
  std::string_view Name() const { return name_; }
  void SetName(std::string_view name);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // TabOrder -1, the default, leaves the control out of the tab order: Tab passes it by.
  int TabOrder() const { return tabOrder_; }
  bool InTabOrder() const { return tabOrder_ >= 0; }
  bool ParentFont() const { return parentFont_; }
  TFont& Font() { return font_; }
  const wchar_t* Caption() const { return caption_; }
  TForm& Owner() const { return owner_; }

 protected:
  void AttachHandle(HWND handle) { handle_ = handle; }

  TForm& owner_;
  char name_[kMaxNameLength + 1] = {};
  HWND handle_ = nullptr;
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 75;
  int32_t height_ = 25;
  int32_t tabOrder_ = -1;
  bool parentFont_ = true;
  wchar_t caption_[256] = {};
  TFont font_;
};
