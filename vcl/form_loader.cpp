// Binding a read description to a form: properties to the form and its controls, nested objects
// to the published fields, event names to the published methods; then scaling to the screen.
#include "vcl/form.h"

namespace {
// The component classes this layer can make from a description.
const char* const kKnownClasses[] = {"TBitBtn"};

bool IsKnownClass(std::string_view name) {
  for (const char* known : kKnownClasses) {
    if (DfmSameName(name, known)) return true;
  }
  return false;
}

// A name longer than a control keeps would be cut, and two names that differ only beyond the cut
// would then name one control.
static_assert(TControl::kMaxNameLength == 63, "the message below names the limit");
// Exactly 63 characters still pass; 64 are refused.
bool NameFits(const DfmObject& object, DfmError& error) {
  if (object.name.size() <= TControl::kMaxNameLength) return true;
  return DfmFail(error, object.line,
                 {"the name of this ", object.className, " is longer than 63 characters"});
}

// Hands each property to the control in the order written and stops at the first fault, leaving
// the earlier ones applied. The reader is given the form even when the control is a child, because
// event names are looked up among the form's methods.
bool ApplyProperties(TForm& form, TControl& control, std::string_view className,
                     const DfmTree& tree, const DfmObject& object, DfmError& error) {
  for (size_t i = 0; i < object.propertyCount; ++i) {
    const DfmProperty& property = tree.Property(object, i);
    TPropertyReader reader(property, form, error);
    switch (control.ApplyProperty(reader)) {
      case TApplyResult::Applied:
        break;
      case TApplyResult::UnknownProperty:
        return DfmFail(error, property.line,
                       {"unknown property ", property.name, " of ", className});
      // The reader has already filled in the error, so it must not be overwritten here.
      case TApplyResult::Failed:
        return false;
    }
  }
  return true;
}

// Returns 0 when measuring fails, which the caller takes as "leave the layout alone".
int MeasureTextHeight(HDC dc, HFONT font) {
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics = {};
  const bool measured = GetTextMetricsW(dc, &metrics);
  // The caller's font must not stay selected: GDI does not delete a font while a device context
  // holds it.
  SelectObject(dc, previous);
  return measured ? metrics.tmHeight : 0;
}
}  // namespace

// Needs a tree that parsed successfully, since the root is used without asking whether there is
// one. A failure part way leaves the children made so far in place; LoadFromText clears them away.
bool TForm::BindDescription(const DfmTree& tree, DfmError& error) {
  const DfmObject& root = tree.Root();
  if (!DfmSameName(root.className, ClassName())) {
    return DfmFail(error, root.line,
                   {"the description is of ", root.className, ", not of ", ClassName()});
  }
  if (!NameFits(root, error)) return false;
  SetName(root.name);
  if (!ApplyProperties(*this, *this, ClassName(), tree, root, error)) return false;
  for (const DfmObject* child = tree.FirstChild(root); child; child = tree.NextSibling(*child)) {
    if (!BindChild(tree, *child, error)) return false;
  }
  return true;
}

// Makes one control, but only after every check on its name, class and place has passed, so a
// refused object creates nothing.
bool TForm::BindChild(const DfmTree& tree, const DfmObject& object, DfmError& error) {
  if (!NameFits(object, error)) return false;
  if (!IsKnownClass(object.className)) {
    return DfmFail(error, object.line, {"unknown class ", object.className});
  }
  const TPublishedTable& table = Published();
  const TPublishedField* field = nullptr;
  for (size_t i = 0; i < table.fieldCount && !field; ++i) {
    if (DfmSameName(object.name, table.fields[i].name)) field = &table.fields[i];
  }
  if (!field) {
    return DfmFail(error, object.line, {"unknown member ", object.name, " of ", ClassName()});
  }
  // Being a known class is not enough: it must also be the class the form publishes for this very
  // field.
  if (!DfmSameName(object.className, field->className)) {
    return DfmFail(error, object.line,
                   {object.name, " is a ", field->className, ", not a ", object.className});
  }
  // Names compare without case, so OkButton and okbutton count as the same control.
  for (size_t i = 0; i < childCount_; ++i) {
    if (DfmSameName(children_[i]->Name(), object.name)) {
      return DfmFail(error, object.line, {object.name, " is described twice"});
    }
  }
  if (tree.FirstChild(object)) {
    return DfmFail(error, tree.FirstChild(object)->line,
                   {object.className, " cannot hold other objects"});
  }
  // Tested before creation, so that a new control has a slot waiting; the seventeenth child is
  // refused.
  if (childCount_ == kMaxChildren) return DfmFail(error, object.line, {"too many controls"});
  TControl* control = field->create(*this);
  // Recorded before its properties are applied: if one of them fails, DestroyChildren still finds
  // the control and deletes it.
  children_[childCount_++] = control;
  control->SetName(object.name);
  return ApplyProperties(*this, *control, object.className, tree, object, error);
}

// Goes through the whole table, including fields whose control was never made, so each clear
// function must accept a field that was not filled.
void TForm::ClearPublishedFields() {
  const TPublishedTable& table = Published();
  for (size_t i = 0; i < table.fieldCount; ++i) table.fields[i].clear(*this);
}

// Must run once, after binding and before the window is created from these sizes. The design
// figures are not updated, so a second call would scale everything again.
void TForm::ScaleToScreen() {
  ScreenDC screen;
  // Fonts follow the screen's resolution...
  const int screenPixelsPerInch = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  // A description without PixelsPerInch leaves it at 0, and the fonts then keep their heights.
  if (pixelsPerInch_ > 0 && screenPixelsPerInch > 0 && screenPixelsPerInch != pixelsPerInch_) {
    font_.ScaleHeight(screenPixelsPerInch, pixelsPerInch_);
    for (size_t i = 0; i < childCount_; ++i) {
      if (!children_[i]->ParentFont())
        children_[i]->Font().ScaleHeight(screenPixelsPerInch, pixelsPerInch_);
    }
  }
  // ...and the layout follows the text, so that captions still fit their controls.
  if (textHeight_ > 0) {
    // Measured with the font already rescaled above, so the ratio covers both the resolution and
    // the font really in use. With TextHeight 13 and a measured 16, a client width of 300 becomes
    // 369.
    const int measured = MeasureTextHeight(screen.Get(), font_.Handle());
    if (measured > 0 && measured != textHeight_) {
      clientWidth_ = MulDiv(clientWidth_, measured, textHeight_);
      clientHeight_ = MulDiv(clientHeight_, measured, textHeight_);
      for (size_t i = 0; i < childCount_; ++i) children_[i]->ScaleBounds(measured, textHeight_);
    }
  }
}
