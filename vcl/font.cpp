/*
 * Takes the members of a font description one at a time, checks each through the property reader
 * and keeps plain values, from which the GDI font is built when it is first asked for. Applying a
 * member or rescaling drops the built font, so a handle fetched earlier must be fetched again
 * afterwards.
 */
#include "vcl/font.h"

#include <cwchar>

TFont::TFont() {
  std::wcscpy(name_, L"MS Sans Serif");
}

TApplyResult TFont::Apply(std::string_view member, TPropertyReader& reader) {
  // Dropped before the member is even recognised; a failed or unknown one only costs a rebuild at
  // the next Handle().
  handle_.Reset();
  if (DfmSameName(member, "Name")) return reader.Result(reader.Text(name_, LF_FACESIZE));
  if (DfmSameName(member, "Height")) return reader.Result(reader.Integer(height_, -1000, 1000));
  if (DfmSameName(member, "Charset")) return reader.Result(reader.Charset(charset_));
  if (DfmSameName(member, "Color")) {
    // A push button draws its caption in the system's text colour, so no other can be honoured.
    TColor color = clWindowText;
    if (!reader.Color(color)) return TApplyResult::Failed;
    if (color == clWindowText || color == clBtnText) return TApplyResult::Applied;
    return reader.Result(reader.Fail(
        "must be clWindowText or clBtnText: a button's caption is drawn in the system's text "
        "colour"));
  }
  if (DfmSameName(member, "Style")) return reader.Result(reader.FontStyles(style_));
  return TApplyResult::UnknownProperty;
}

void TFont::ScaleHeight(int numerator, int denominator) {
  if (numerator == denominator || denominator <= 0) return;
  // MulDiv rounds to nearest and keeps the sign: -11 taken from 96 to 120 per inch is -13.75, so
  // -14.
  height_ = MulDiv(height_, numerator, denominator);
  handle_.Reset();
}

HFONT TFont::Handle() {
  if (!handle_) {
    LOGFONTW font = {};
    font.lfHeight = height_;
    font.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style_ & fsItalic) ? TRUE : FALSE;
    font.lfUnderline = (style_ & fsUnderline) ? TRUE : FALSE;
    font.lfStrikeOut = (style_ & fsStrikeOut) ? TRUE : FALSE;
    font.lfCharSet = charset_;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    std::wcscpy(font.lfFaceName, name_);
    // If creation fails the handle stays empty, and the next call tries again.
    handle_.Reset(CreateFontIndirectW(&font));
  }
  return handle_.Get();
}
