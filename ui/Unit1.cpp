/*
 * Connects the names used by the form description to this window's members, so that a button press
 * runs the disk check and closing the window releases the drive handle.
 */
#include "ui/Unit1.h"

#include "check/disk_check.h"

TForm1* Form1 = nullptr;

const TPublishedTable& TForm1::Published() const {
  static constexpr TPublishedField kFields[] = {
      PublishField<TForm1, TBitBtn, &TForm1::BitBtn1>("BitBtn1", "TBitBtn"),
  };
  static constexpr TPublishedMethod kMethods[] = {
      PublishNotify<TForm1, &TForm1::BitBtn1Click>("BitBtn1Click"),
      PublishClose<TForm1, &TForm1::FormClose>("FormClose"),
  };
  // The counts 1 and 2 are written by hand and must match the arrays above.
  static constexpr TPublishedTable kTable = {kFields, 1, kMethods, 2};
  return kTable;
}

void TForm1::BitBtn1Click(TObject*) {
  RunDiskCheck();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // The proposed action stands: the main window closes and the program ends.
  ReleaseDriveHandle();
}
