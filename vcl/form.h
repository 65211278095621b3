// A top-level window built from its form description: the description is read and bound in
// full before any window exists, so a faulty one never leaves a half-built window behind.
#pragma once

#include <windows.h>

#include <string_view>

#include "vcl/control.h"
#include "vcl/handles.h"
#include "vcl/published.h"

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;

  // The form's class name, which names its description resource and its window class.
  virtual std::string_view ClassName() const = 0;
  // What the form publishes to its description; a form publishing nothing takes no events.
  virtual const TPublishedTable& Published() const;

  // Reads the description stored with the program under the class name, binds it to this form
  // and creates the window (hidden). On failure nothing is left created.
  bool Load(DfmError& error);
  bool LoadFromText(std::string_view text, DfmError& error);

  void Show();
  // Asks OnClose what to do, and does it.
  void Close();

  const TPublishedMethod* FindPublishedMethod(std::string_view name) const;
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  TBorderStyle BorderStyle() const { return borderStyle_; }

  TCloseEvent OnClose;

  TApplyResult ApplyProperty(TPropertyReader& reader) override;
  bool CreateHandle(HWND parent, int id) override;

 private:
  static constexpr size_t kMaxChildren = 16;
  static constexpr size_t kClassNameRoom = 64;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool BindDescription(const DfmTree& tree, DfmError& error);
  bool BindChild(const DfmTree& tree, const DfmObject& object, DfmError& error);
  void ScaleToScreen();
  bool CreateWindows();
  // The class name as the platform takes it: it names the description and the window class.
  void WideClassName(wchar_t (&out)[kClassNameRoom]) const;
  void DestroyChildren();
  void ClearPublishedFields();
  TControl* ChildFromHandle(HWND handle) const;
  TControl* FirstInTabOrder() const;
  HBRUSH BackgroundBrush();
  bool RegisterWindowClass(const wchar_t* className);

  TControl* children_[kMaxChildren] = {};
  size_t childCount_ = 0;
  int32_t clientWidth_ = 0;
  int32_t clientHeight_ = 0;
  int32_t pixelsPerInch_ = 0;
  int32_t textHeight_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
  TColor color_ = clBtnFace;
  UniqueBrush ownBrush_;
  HWND lastFocus_ = nullptr;
};
