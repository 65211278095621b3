// The screen the form was laid out for: 96 pixels per inch, where its font, MS Sans Serif at
// -11, measures 13 on Windows. There the description's sizes stand as written; elsewhere the
// form is rightly scaled, which the end-to-end HighDpi checks take.
#pragma once

#include <gtest/gtest.h>

#include "desktop.h"

#define KELVORN_SKIP_UNLESS_96_DPI()                                                             \
  if (ScreenDpi() != 96)                                                                         \
  GTEST_SKIP() << "checks the layout at 96 pixels per inch, and this screen has " << ScreenDpi() \
               << " (the HighDpi checks take 120 and 144)"

inline void ExpectTheFontTheFormWasLaidOutWith() {
  const ScreenFont font = MeasuredFormFont(-11);
  ASSERT_STREQ(font.face, L"MS Sans Serif")
      << "another face stands in for MS Sans Serif here, so these sizes say nothing of Windows";
  ASSERT_EQ(font.height, 13)
      << "MS Sans Serif at -11 measures otherwise here than on Windows at 96 dpi, so the window "
         "and its button are scaled and these sizes do not hold";
}
