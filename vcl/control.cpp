/*
 * Fills a control's fields from its description and adjusts them before its window is made.
 * ApplyProperty tries the names shared by controls, passes font names on to the font, and reports
 * the rest as unknown; derived controls try their own names first and then call it.
 */
#include "vcl/control.h"
#include "vcl/slice.h"

TApplyResult TControl::ApplyProperty(TPropertyReader& reader) {
  if (reader.Is("Left")) return reader.Result(reader.Integer(left_, -32768, 32767));
  if (reader.Is("Top")) return reader.Result(reader.Integer(top_, -32768, 32767));
  if (reader.Is("Width")) return reader.Result(reader.Integer(width_, 0, 32767));
  if (reader.Is("Height")) return reader.Result(reader.Integer(height_, 0, 32767));
  if (reader.Is("Caption"))
    return reader.Result(reader.Text(caption_, sizeof caption_ / sizeof caption_[0]));
  if (reader.Is("TabOrder")) return reader.Result(reader.Integer(tabOrder_, -1, 32767));
  if (reader.Is("ParentFont")) return reader.Result(reader.Boolean(parentFont_));
  const std::string_view name = reader.Name();
  // More than five characters are required, so a bare "Font." is not taken as a font property.
  if (name.size() > 5 && DfmSameName(Slice(name, 0, 5), "Font.")) {
    // A control whose font is described has a font of its own, as it would once set by hand.
    parentFont_ = false;
    return font_.Apply(Slice(name, 5), reader);
  }
  return TApplyResult::UnknownProperty;
}

void TControl::ScaleBounds(int numerator, int denominator) {
  if (numerator == denominator || denominator <= 0) return;
  // MulDiv rounds to the nearest whole number: a width of 75 scaled by 120/96 is 93.75 and becomes
  // 94.
  left_ = MulDiv(left_, numerator, denominator);
  top_ = MulDiv(top_, numerator, denominator);
  width_ = MulDiv(width_, numerator, denominator);
  height_ = MulDiv(height_, numerator, denominator);
}

void TControl::SetName(std::string_view name) {
  const size_t length = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
  for (size_t i = 0; i < length; ++i) name_[i] = name[i];
  name_[length] = 0;
}
