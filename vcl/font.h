// A font as a component describes it; the GDI font is made on first use and owned here.
#pragma once

#include <windows.h>

#include <string_view>

#include "vcl/handles.h"
#include "vcl/property_reader.h"
#include "vcl/types.h"

class TFont {
 public:
  TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // `member` is what follows "Font." in the property's name.
  TApplyResult Apply(std::string_view member, TPropertyReader& reader);

  int32_t Height() const { return height_; }
  TFontStyles Style() const { return style_; }
  const wchar_t* Name() const { return name_; }
  // Rescales the height from one resolution to another, as a font laid out at one screen
  // resolution must be for another.
  void ScaleHeight(int numerator, int denominator);

  HFONT Handle();

 private:
  wchar_t name_[LF_FACESIZE];
  int32_t height_ = -11;
  uint8_t charset_ = DEFAULT_CHARSET;
  TFontStyles style_ = 0;
  UniqueFont handle_;
};
