#include "posted_click.h"

namespace {
// The callback has no argument of its own but the serial of what it answers: the click of this
// thread, so that an answer that comes after its press is over lands nowhere.
thread_local PostedClick* currentClick = nullptr;
}  // namespace

PostedClick::PostedClick(HWND form, HWND button) : form_(form) {
  currentClick = this;
  PostMessageW(button, BM_CLICK, 0, 0);
}

PostedClick::~PostedClick() {
  if (currentClick == this) currentClick = nullptr;
}

void CALLBACK PostedClick::OnAnswer(HWND, UINT, ULONG_PTR serial, LRESULT) {
  if (!currentClick || currentClick->asked_ != serial) return;
  currentClick->asked_ = 0;
  currentClick->answered_ = true;
}

void PostedClick::Ask() {
  answered_ = false;
  asked_ = ++serial_;
  if (!SendMessageCallbackW(form_, WM_NULL, 0, 0, OnAnswer, asked_)) asked_ = 0;
}

void PostedClick::Advance(bool shown, bool quiet) {
  if (stage_ == kCameBack) return;
  if (stage_ < kTaken && shown) stage_ = kTaken;
  if (asked_) return;
  const bool answered = answered_;
  answered_ = false;
  const bool settled = quiet && IsWindowEnabled(form_);
  switch (stage_) {
    case kPosted:
      if (answered) stage_ = kAnsweredOnce;
      Ask();
      break;
    case kAnsweredOnce:
      // The first answer may have come before the click was taken; the thread takes the click
      // the moment it has answered, so a second answer comes from a message loop the click's
      // handler runs (a box's), or from the program's own once the handler came back.
      if (answered) stage_ = kTaken;
      if (stage_ != kTaken || settled) Ask();
      break;
    case kTaken:
      // An answer asked for while nothing of the press was left, which still holds.
      if (answered && settled) {
        stage_ = kCameBack;
      } else if (settled) {
        Ask();
      }
      break;
    case kCameBack:
      break;
  }
}
