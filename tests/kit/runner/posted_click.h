// A click on the program's button as a user's reaches it: posted to the program's own queue,
// so that its own message loop dispatches it and whatever the press raises meets the program's
// own handlers, or none, as a user's click does. A message sent from the runner's process would
// run the press inside the system's delivery of it instead, which swallows a crash there. The
// button takes the click in one message (BM_CLICK: down and up at once), so that no other
// window taking the focus between the two can make it drop the click.
//
// Where the press stands is learnt from the program's own answers to messages sent with a
// callback, which this thread's waits take. A message sent is answered before one posted is
// taken: an answer that comes after another answer has come, or a window of the press shown,
// means the click has been taken; the press has come back when the program answers with no
// window of the press left and its form enabled again.
#pragma once

#include <windows.h>

class PostedClick {
 public:
  PostedClick(HWND form, HWND button);
  ~PostedClick();
  PostedClick(const PostedClick&) = delete;
  PostedClick& operator=(const PostedClick&) = delete;

  // Steps on from what the program has answered since; call it on each turn of a wait. `shown`:
  // a window of the press has been seen; `quiet`: none is left.
  void Advance(bool shown, bool quiet);
  bool Taken() const { return stage_ >= kTaken; }
  bool CameBack() const { return stage_ == kCameBack; }

 private:
  enum Stage { kPosted, kAnsweredOnce, kTaken, kCameBack };
  static void CALLBACK OnAnswer(HWND, UINT, ULONG_PTR serial, LRESULT);
  void Ask();

  HWND form_;
  Stage stage_ = kPosted;
  ULONG_PTR asked_ = 0;  // the serial of the message in flight, 0 where none
  ULONG_PTR serial_ = 0;
  bool answered_ = false;
};
