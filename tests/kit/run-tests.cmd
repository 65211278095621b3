@echo off
rem Kelvorn's Windows test kit: proves the shipped programs on this machine. Runs every step, or
rem only the steps named (run-tests.cmd real-drive). Needs nothing but Windows; run it as
rem administrator for the step on the real drive. Ends with KIT PASSED or KIT FAILED, writes
rem kit-results.txt, and exits with status 0 only when everything that ran passed.
setlocal DisableDelayedExpansion
"%~dp0kit\run-tests.exe" %*
set "KIT_STATUS=%ERRORLEVEL%"
rem Started by a double-click, the window closes when this ends: it waits to be read first.
set "KIT_PAUSE="
setlocal EnableDelayedExpansion
set "KIT_LINE=!CMDCMDLINE!"
if not "!KIT_LINE:/c =!"=="!KIT_LINE!" set "KIT_PAUSE=1"
endlocal & set "KIT_PAUSE=%KIT_PAUSE%"
if defined KELVORN_KIT_NO_PAUSE set "KIT_PAUSE="
if defined KIT_PAUSE pause
exit /b %KIT_STATUS%
