// Kelvorn's one window: a button that runs the disk check.
#pragma once

#include "vcl/bit_btn.h"
#include "vcl/form.h"

class TForm1 : public TForm {
 public:
  // Published to the form description, which binds them by name.
  TBitBtn* BitBtn1 = nullptr;
  void BitBtn1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  std::string_view ClassName() const override { return "TForm1"; }
  const TPublishedTable& Published() const override;
};

extern TForm1* Form1;
