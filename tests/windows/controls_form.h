// A form for the tests of the component layer, publishing more than Kelvorn's own: several
// buttons with a handler each, a name as long as the layer keeps, and a close handler that
// answers as the test says.
#pragma once

#include <vector>

#include "vcl/bit_btn.h"
#include "vcl/form.h"

// The 63 characters a control's name may have, the most the layer keeps.
#define KELVORN_LONGEST_NAME "L23456789012345678901234567890123456789012345678901234567890123"
static_assert(sizeof KELVORN_LONGEST_NAME - 1 == TControl::kMaxNameLength);

class TControlsForm : public TForm {
 public:
  TBitBtn* First = nullptr;
  TBitBtn* Second = nullptr;
  TBitBtn* Third = nullptr;
  TBitBtn* Outside = nullptr;
  TBitBtn* Unordered = nullptr;
  TBitBtn* Longest = nullptr;
  TBitBtn* Foreign = nullptr;

  // Which handler ran, and for which sender.
  struct Call {
    int handler;
    TObject* sender;
  };
  std::vector<Call> calls;
  template <int Handler>
  void Clicked(TObject* sender) {
    calls.push_back({Handler, sender});
  }
  // What the form's OnClose answers.
  TCloseAction closeAction = TCloseAction::caHide;
  void FormClose(TObject*, TCloseAction& action) { action = closeAction; }

  std::string_view ClassName() const override { return "TControlsForm"; }
  const TPublishedTable& Published() const override {
    static constexpr TPublishedField kFields[] = {
        PublishField<TControlsForm, TBitBtn, &TControlsForm::First>("First", "TBitBtn"),
        PublishField<TControlsForm, TBitBtn, &TControlsForm::Second>("Second", "TBitBtn"),
        PublishField<TControlsForm, TBitBtn, &TControlsForm::Third>("Third", "TBitBtn"),
        PublishField<TControlsForm, TBitBtn, &TControlsForm::Outside>("Outside", "TBitBtn"),
        PublishField<TControlsForm, TBitBtn, &TControlsForm::Unordered>("Unordered", "TBitBtn"),
        PublishField<TControlsForm, TBitBtn, &TControlsForm::Longest>(KELVORN_LONGEST_NAME,
                                                                      "TBitBtn"),
        // Published as a class the layer does not make, so that no description binds it.
        PublishField<TControlsForm, TBitBtn, &TControlsForm::Foreign>("Foreign", "TSpeedButton"),
    };
    static constexpr TPublishedMethod kMethods[] = {
        PublishNotify<TControlsForm, &TControlsForm::Clicked<0>>("FirstClick"),
        PublishNotify<TControlsForm, &TControlsForm::Clicked<1>>("SecondClick"),
        PublishNotify<TControlsForm, &TControlsForm::Clicked<2>>("ThirdClick"),
        PublishNotify<TControlsForm, &TControlsForm::Clicked<3>>("OutsideClick"),
        PublishNotify<TControlsForm, &TControlsForm::Clicked<4>>("UnorderedClick"),
        PublishClose<TControlsForm, &TControlsForm::FormClose>("FormClose"),
    };
    static constexpr TPublishedTable kTable = {kFields, 7, kMethods, 6};
    return kTable;
  }
};
