// The main block's guard as a program without it would have it: nothing. Linked only into the
// negative control of the planted-DLL runs, never shipped.
#include "ui/system_dlls.h"

void LoadDllsOnlyFromSystemDirectory() {}
