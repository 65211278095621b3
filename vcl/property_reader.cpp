/*
 * Turns one property of a description into the typed value a component expects. A reader first
 * checks the kind of value, then its range, length or name, and on a fault fills the shared error
 * with the property's line and returns false. Event properties go further: their name is looked up
 * among the form's published methods and bound to the form.
 */
#include "vcl/property_reader.h"

#include <windows.h>

#include "vcl/form.h"

// Puts the property's name before the words, giving "Font.Height is out of range", and returns
// false so that a reader can end with it.
bool TPropertyReader::Fail(std::string_view what) {
  return DfmFail(error_, property_.line, {property_.name, " ", what});
}

bool TPropertyReader::UnknownValue() {
  return DfmFail(error_, property_.line,
                 {"unknown value ", property_.value.source, " for ", property_.name});
}

// The name handed out is a view into the description's text and lives no longer than that text.
bool TPropertyReader::IdentifierValue(std::string_view& out) {
  if (property_.value.kind != DfmValueKind::Identifier) return Fail("expects a name");
  out = property_.value.source;
  return true;
}

// Both bounds are allowed values: with -1000 to 1000, 1000 passes and 1001 fails. On failure `out`
// keeps what it had.
bool TPropertyReader::Integer(int32_t& out, int32_t low, int32_t high) {
  if (property_.value.kind != DfmValueKind::Integer) return Fail("expects a number");
  if (property_.value.integer < low || property_.value.integer > high) {
    return Fail("is out of range");
  }
  out = property_.value.integer;
  return true;
}

bool TPropertyReader::Boolean(bool& out) {
  static const TChoice<bool> kBooleans[] = {{"False", false}, {"True", true}};
  return Choice(kBooleans, out);
}

bool TPropertyReader::Text(wchar_t* out, size_t capacity) {
  if (property_.value.kind != DfmValueKind::String) return Fail("expects a string");
  // The capacity includes the terminating zero, so a room of 32 takes at most 31 UTF-16 units.
  // Longer text is refused here because decoding would silently cut it.
  if (property_.value.textLength >= capacity) return Fail("is too long");
  DfmDecodeString(property_.value, out, capacity);
  return true;
}

bool TPropertyReader::Color(TColor& out) {
  static const TChoice<TColor> kColors[] = {
      {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWindow", clWindow},
      {"clBtnText", clBtnText}, {"clBlack", 0x000000},          {"clWhite", 0xFFFFFF},
  };
  if (property_.value.kind == DfmValueKind::Integer) return Integer(out);
  return Choice(kColors, out);
}

bool TPropertyReader::Charset(uint8_t& out) {
  static const TChoice<uint8_t> kCharsets[] = {
      {"ANSI_CHARSET", ANSI_CHARSET},
      {"DEFAULT_CHARSET", DEFAULT_CHARSET},
      {"SYMBOL_CHARSET", SYMBOL_CHARSET},
      {"GB2312_CHARSET", GB2312_CHARSET},
      {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
      {"OEM_CHARSET", OEM_CHARSET},
  };
  if (property_.value.kind == DfmValueKind::Integer) {
    // Read into a wider number first, so that 256 is refused instead of wrapping to 0 in the byte.
    int32_t number = 0;
    if (!Integer(number, 0, 255)) return false;
    out = static_cast<uint8_t>(number);
    return true;
  }
  return Choice(kCharsets, out);
}

// Joins the members' flags, so order and repeats make no difference, and an empty set clears all
// styles.
bool TPropertyReader::FontStyles(TFontStyles& out) {
  static const TChoice<TFontStyles> kStyles[] = {{"fsBold", fsBold},
                                                 {"fsItalic", fsItalic},
                                                 {"fsUnderline", fsUnderline},
                                                 {"fsStrikeOut", fsStrikeOut}};
  if (property_.value.kind != DfmValueKind::Set) return Fail("expects a set such as [fsBold]");
  TFontStyles styles = 0;
  std::string_view rest = property_.value.source;
  std::string_view member;
  while (DfmNextSetMember(rest, member)) {
    bool known = false;
    for (const auto& style : kStyles) {
      if (DfmSameName(member, style.name)) {
        styles |= style.value;
        known = true;
      }
    }
    if (!known) {
      return DfmFail(error_, property_.line, {"unknown value ", member, " in ", property_.name});
    }
  }
  // Stored only once every member is known; a bad one leaves the previous styles untouched.
  out = styles;
  return true;
}

// A null result means the error is already filled in, either because the form publishes no such
// method or because its kind differs from the one wanted.
const TPublishedMethod* TPropertyReader::Method(int kind) {
  std::string_view name;
  if (!IdentifierValue(name)) return nullptr;
  const TPublishedMethod* method = form_.FindPublishedMethod(name);
  if (!method) {
    DfmFail(error_, property_.line, {"unknown method ", name, " for ", property_.name});
    return nullptr;
  }
  // The callers read the pointer that belongs to their own kind of event, so a method of another
  // kind must not get through.
  if (static_cast<int>(method->kind) != kind) {
    DfmFail(error_, property_.line, {"method ", name, " does not fit ", property_.name});
    return nullptr;
  }
  return method;
}

bool TPropertyReader::Notify(TNotifyEvent& out) {
  const TPublishedMethod* method = Method(static_cast<int>(TEventKind::Notify));
  if (!method) return false;
  // The receiver is the form, even when the property belongs to one of its controls, so the event
  // must not be fired after the form is gone.
  out = TNotifyEvent{&form_, method->notify};
  return true;
}

bool TPropertyReader::Close(TCloseEvent& out) {
  const TPublishedMethod* method = Method(static_cast<int>(TEventKind::Close));
  if (!method) return false;
  out = TCloseEvent{&form_, method->close};
  return true;
}
