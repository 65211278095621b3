// Reads one property of a form description into a component's own types, and explains in the
// description's terms what is wrong when it cannot.
#pragma once

#include <cstddef>
#include <string_view>

#include "vcl/dfm_tree.h"
#include "vcl/types.h"

struct TPublishedMethod;

enum class TApplyResult { Applied, UnknownProperty, Failed };

template <class Value>
struct TChoice {
  const char* name;
  Value value;
};

class TPropertyReader {
 public:
  TPropertyReader(const DfmProperty& property, TForm& form, DfmError& error)
      : property_(property), form_(form), error_(error) {}

  std::string_view Name() const { return property_.name; }
  bool Is(std::string_view name) const { return DfmSameName(property_.name, name); }

  // Each returns false, with the error filled, when the value does not fit.
  bool Integer(int32_t& out, int32_t low = INT32_MIN, int32_t high = INT32_MAX);
  bool Boolean(bool& out);
  bool Text(wchar_t* out, size_t capacity);
  bool Color(TColor& out);
  bool Charset(uint8_t& out);
  bool FontStyles(TFontStyles& out);
  bool Notify(TNotifyEvent& out);
  bool Close(TCloseEvent& out);

  template <class Value, size_t N>
  bool Choice(const TChoice<Value> (&choices)[N], Value& out) {
    std::string_view name;
    if (!IdentifierValue(name)) return false;
    for (const TChoice<Value>& choice : choices) {
      if (DfmSameName(name, choice.name)) {
        out = choice.value;
        return true;
      }
    }
    return UnknownValue();
  }

  TApplyResult Result(bool ok) const { return ok ? TApplyResult::Applied : TApplyResult::Failed; }
  // Refuses the value: the error names the line and the property, then `what`.
  bool Fail(std::string_view what);

 private:
  bool IdentifierValue(std::string_view& out);
  bool UnknownValue();
  const TPublishedMethod* Method(int kind);

  const DfmProperty& property_;
  TForm& form_;
  DfmError& error_;
};
