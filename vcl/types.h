// The small vocabulary the components share: colours, styles, actions and events.
#pragma once

#include <cstdint>

// A colour as form descriptions write it: an RGB value, or a system colour index with the top
// byte set.
using TColor = int32_t;
constexpr TColor kSystemColorFlag = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int index) {
  return kSystemColorFlag | index;
}
constexpr TColor clBtnFace = SystemColor(15);    // COLOR_BTNFACE
constexpr TColor clWindowText = SystemColor(8);  // COLOR_WINDOWTEXT
constexpr TColor clWindow = SystemColor(5);      // COLOR_WINDOW
constexpr TColor clBtnText = SystemColor(18);    // COLOR_BTNTEXT

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

enum class TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };

enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

enum class TBitBtnKind : uint8_t { bkCustom };

class TObject {
 public:
  virtual ~TObject() = default;
};

class TForm;

// A handler published by a form, bound to the form that published it.
struct TNotifyEvent {
  TForm* target = nullptr;
  void (*call)(TForm& target, TObject* sender) = nullptr;
  void operator()(TObject* sender) const {
    if (call) call(*target, sender);
  }
};

struct TCloseEvent {
  TForm* target = nullptr;
  void (*call)(TForm& target, TObject* sender, TCloseAction& action) = nullptr;
  void operator()(TObject* sender, TCloseAction& action) const {
    if (call) call(*target, sender, action);
  }
};
