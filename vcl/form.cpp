#include "vcl/form.h"

#include <new>

#include "vcl/application.h"

TForm::TForm() : TControl(*this) {}

TForm::~TForm() {
  if (handle_) DestroyWindow(handle_);
  DestroyChildren();
}

const TPublishedTable& TForm::Published() const {
  static const TPublishedTable kNothing = {nullptr, 0, nullptr, 0};
  return kNothing;
}

const TPublishedMethod* TForm::FindPublishedMethod(std::string_view name) const {
  const TPublishedTable& table = Published();
  for (size_t i = 0; i < table.methodCount; ++i) {
    if (DfmSameName(name, table.methods[i].name)) return &table.methods[i];
  }
  return nullptr;
}

TApplyResult TForm::ApplyProperty(TPropertyReader& reader) {
  static const TChoice<TBorderStyle> kBorders[] = {{"bsNone", TBorderStyle::bsNone},
                                                   {"bsSingle", TBorderStyle::bsSingle},
                                                   {"bsSizeable", TBorderStyle::bsSizeable},
                                                   {"bsDialog", TBorderStyle::bsDialog},
                                                   {"bsToolWindow", TBorderStyle::bsToolWindow}};
  if (reader.Is("ClientWidth")) return reader.Result(reader.Integer(clientWidth_, 0, 32767));
  if (reader.Is("ClientHeight")) return reader.Result(reader.Integer(clientHeight_, 0, 32767));
  if (reader.Is("BorderStyle")) return reader.Result(reader.Choice(kBorders, borderStyle_));
  if (reader.Is("Color")) return reader.Result(reader.Color(color_));
  if (reader.Is("PixelsPerInch")) return reader.Result(reader.Integer(pixelsPerInch_, 1, 10000));
  if (reader.Is("TextHeight")) return reader.Result(reader.Integer(textHeight_, 1, 10000));
  if (reader.Is("OnClose")) return reader.Result(reader.Close(OnClose));
  // A form is sized by its client area; its outer size follows from the frame.
  if (reader.Is("Width") || reader.Is("Height") || reader.Is("TabOrder") ||
      reader.Is("ParentFont")) {
    return TApplyResult::UnknownProperty;
  }
  return TControl::ApplyProperty(reader);
}

void TForm::DestroyChildren() {
  for (size_t i = 0; i < childCount_; ++i) delete children_[i];
  childCount_ = 0;
}

TControl* TForm::ChildFromHandle(HWND handle) const {
  for (size_t i = 0; i < childCount_; ++i) {
    if (handle && children_[i]->Handle() == handle) return children_[i];
  }
  return nullptr;
}

TControl* TForm::FirstInTabOrder() const {
  TControl* first = nullptr;
  for (size_t i = 0; i < childCount_; ++i) {
    TControl* child = children_[i];
    if (child->InTabOrder() && (!first || child->TabOrder() < first->TabOrder())) first = child;
  }
  return first;
}

void TForm::WideClassName(wchar_t (&out)[kClassNameRoom]) const {
  const std::string_view name = ClassName();
  size_t length = 0;
  for (; length < name.size() && length + 1 < kClassNameRoom; ++length) {
    out[length] = static_cast<wchar_t>(name[length]);
  }
  out[length] = 0;
}

bool TForm::Load(DfmError& error) {
  // The description is stored under the class name; resource names compare without case.
  wchar_t resourceName[kClassNameRoom];
  WideClassName(resourceName);
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(module, resourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!text) {
    return DfmFail(error, 0, {"the program holds no form description for ", ClassName()});
  }
  // A resource stays mapped for the life of the module, so the tree may point into it.
  return LoadFromText(std::string_view(text, SizeofResource(module, resource)), error);
}

namespace {
// Too large to sit comfortably on the stack, and needed only while a form loads. Raw storage,
// made into a tree at each load: a tree object defined here would be stored in the program file
// in full, since its links start at -1, not zero.
alignas(DfmTree) unsigned char loadingTreeStorage[sizeof(DfmTree)];
}  // namespace

bool TForm::LoadFromText(std::string_view text, DfmError& error) {
  DfmTree& tree = *new (loadingTreeStorage) DfmTree;
  if (!tree.Parse(text, error)) return false;
  bool loaded = BindDescription(tree, error);
  if (loaded) {
    ScaleToScreen();
    loaded = CreateWindows();
    if (!loaded) DfmFail(error, 0, {"the platform refused to create the window of ", ClassName()});
  }
  if (!loaded) {
    if (handle_) DestroyWindow(handle_);
    ClearPublishedFields();
    DestroyChildren();
  }
  return loaded;
}
