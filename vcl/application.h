// The application object: the program's forms, its title and icon, and its message loop.
#pragma once

#include <windows.h>

#include "vcl/dfm_tree.h"
#include "vcl/form.h"

class TApplication {
 public:
  TApplication() = default;
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();

  // Makes a form from its description; the first one made becomes the main form. A faulty
  // description stops start-up with one message naming the line and the fault.
  template <class Form>
  void CreateForm(Form*& reference) {
    reference = nullptr;
    if (startupFailed_) return;
    Form* form = new Form();
    if (Adopt(form)) reference = form;
  }

  // Shows the main form and runs the message loop until it closes; returns the exit code.
  int Run();

  TForm* MainForm() const { return mainForm_; }
  // The program sets none, so it is the default one, made from the executable's name.
  const wchar_t* Title();
  HICON Icon() { return MainIcon(icon_, SM_CXICON, SM_CYICON); }
  HICON SmallIcon() { return MainIcon(smallIcon_, SM_CXSMICON, SM_CYSMICON); }

 private:
  static constexpr size_t kMaxForms = 4;
  bool Adopt(TForm* form);
  // The program's icon at the size the system wants for these metrics, loaded once.
  HICON MainIcon(HICON& cached, int widthMetric, int heightMetric);

  TForm* forms_[kMaxForms] = {};
  size_t formCount_ = 0;
  TForm* mainForm_ = nullptr;
  bool startupFailed_ = false;
  wchar_t title_[MAX_PATH] = {};
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
};

extern TApplication Application;
