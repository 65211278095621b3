// Input from the machine's user while it lives (a click, a key, a mouse move), told apart from
// input a program sends, which Windows marks as injected (SendInput), by low-level hooks on a
// thread of their own. A check such input may have touched is not judged: the run was
// disturbed, which is neither a pass nor a fault of the program. Every input of the machine
// waits on such hooks before it reaches its window, which shifts the timing of a test's own
// clicks and keys: a watch lives only while programs run that send none of their own.
#pragma once

#include <windows.h>

#include <string>

class UserInput {
 public:
  UserInput();
  ~UserInput();
  UserInput(const UserInput&) = delete;
  UserInput& operator=(const UserInput&) = delete;

  struct Count {
    LONG clicks = 0;
    LONG keys = 0;
    LONG moves = 0;
  };
  // What has come so far.
  Count SoFar() const;
  struct Counts {
    volatile LONG clicks = 0;
    volatile LONG keys = 0;
    volatile LONG moves = 0;
  };
  // The hooks are set: where they are not, input goes unseen and the results say so.
  bool Watching() const { return watching_; }

 private:
  static DWORD WINAPI Hooks(void* self);
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HANDLE ready_ = nullptr;
  bool watching_ = false;
  mutable Counts counts_;  // written by the hooks, read by whoever asks
};

// What came between two counts, as its user would say it: "a click and 3 mouse moves"; empty
// where nothing came. `moves` false: mouse moves are not counted. Wine makes moves of its own,
// not marked injected, as windows come and go under the pointer, so only a click or a key
// tells its user's hand there.
std::wstring InputBetween(const UserInput::Count& before, const UserInput::Count& after,
                          bool moves);
