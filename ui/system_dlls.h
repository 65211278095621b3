// The program runs elevated from wherever it was downloaded, so a DLL lying beside it must never
// be loaded into it.
#pragma once

// Confines every later DLL load to the system directory. Called first thing in the main block,
// before any window exists.
void LoadDllsOnlyFromSystemDirectory();
