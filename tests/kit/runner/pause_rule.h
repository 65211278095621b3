// Whether the runner waits for a key before it ends: only where the window it runs in was
// opened for the kit alone and closes with it, so that its verdict could not be read otherwise.
#pragma once

#include <string>

// `parent` and `grandparent`: the names of the programs that started the runner and its parent
// ("cmd.exe", "explorer.exe", ...; empty where gone). `hostCommandLine`: the command line of the
// cmd.exe that ran run-tests.cmd (its %CMDCMDLINE%), empty when run-tests.cmd did not start the
// runner.
//   - Explorer started the runner itself: a double-click on it. Wait.
//   - Explorer started the cmd.exe that runs run-tests.cmd with /c, to run it and end: a
//     double-click on run-tests.cmd, or "Run as administrator". Wait.
//   - Anything else keeps its window: a console (cmd.exe without /c, even one Explorer opened
//     from the Start menu), PowerShell, Windows Terminal, a script, a scheduled task. Do not.
bool WaitsForAKey(const std::wstring& parent, const std::wstring& grandparent,
                  const std::wstring& hostCommandLine);
