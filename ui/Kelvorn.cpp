// The program's main block.
#include <windows.h>

#include "ui/Unit1.h"
#include "ui/system_dlls.h"
#include "vcl/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  LoadDllsOnlyFromSystemDirectory();
  Application.Initialize();
  // A description that fails to load leaves Form1 null and makes Run return 1 at once.
  Application.CreateForm(Form1);
  return Application.Run();
}
