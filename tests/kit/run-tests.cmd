@echo off
rem Kelvorn's Windows test kit: proves the shipped programs on this machine. Runs every step, or
rem only the steps named (run-tests.cmd real-drive). Needs nothing but Windows; run it as
rem administrator for the step on the real drive. Ends with KIT PASSED or KIT FAILED, writes
rem kit-results.txt (kit-results-partial.txt for some steps), and exits with status 0 only
rem when every step that ran passed. Started by a double-click, it waits for a key at the end;
rem KELVORN_KIT_NO_PAUSE=1 keeps it from waiting.
setlocal DisableDelayedExpansion

rem What the kit holds and writes below its folder takes up to 80 characters of Windows' path
rem limit of 259: a folder of more than 179 is told now, before anything fails on it.
set "KIT_FOLDER=%~dp0"
if not "%KIT_FOLDER:~179,1%"=="" goto :too_deep
if not exist "%~dp0kit\run-tests.exe" goto :no_runner

rem Whether this window closes with the kit is the runner's to judge: a cmd.exe started with /c
rem to run this file alone closes, a console's stays. It gets this cmd.exe's command line, its
rem quotes made # (a quote cannot pass through set).
set "KELVORN_KIT_HOST=%CMDCMDLINE:"=#%"
rem The runner makes this file as soon as it starts: without it, Windows kept it from starting.
set "KELVORN_KIT_STARTED=%TEMP%\kelvorn-kit-%RANDOM%-%RANDOM%.started"
del "%KELVORN_KIT_STARTED%" 2>nul
"%~dp0kit\run-tests.exe" %*
set "KIT_STATUS=%ERRORLEVEL%"
if not exist "%KELVORN_KIT_STARTED%" goto :not_started
del "%KELVORN_KIT_STARTED%" 2>nul
rem 0, 1 and 2 are the runner's own statuses; any other is how it ended abnormally.
if "%KIT_STATUS%"=="0" exit /b 0
if "%KIT_STATUS%"=="1" exit /b 1
if "%KIT_STATUS%"=="2" exit /b 2
cmd /c exit %KIT_STATUS%
echo KIT FAILED: kit\run-tests.exe ended abnormally, with status %KIT_STATUS% ^(0x%=ExitCode%^).
goto :done

:too_deep
echo KIT FAILED: the kit's folder is too deep for Windows' path limit: "%~dp0" has more
echo than 179 characters, and the kit needs 80 more below it. Unpack the kit into a shorter
echo folder, such as C:\Kelvorn-kit.
set "KIT_STATUS=1"
goto :done

:no_runner
echo KIT FAILED: kit\run-tests.exe could not start (it is not in the kit's folder).
call :advice
set "KIT_STATUS=1"
goto :done

:not_started
echo KIT FAILED: kit\run-tests.exe could not start (status %KIT_STATUS%).
call :advice
if "%KIT_STATUS%"=="0" set "KIT_STATUS=1"
goto :done

:done
rem The runner waits for a key itself where Explorer started the kit. Here, where it did not
rem run, a double-click's window (cmd /c ""...\run-tests.cmd" ", its quotes here made #) would
rem close before its last line is read.
set "KIT_LINE=%CMDCMDLINE:"=#%"
set "KIT_PAUSE="
if "%KIT_LINE:~-3%"=="# #" set "KIT_PAUSE=1"
if defined KELVORN_KIT_NO_PAUSE set "KIT_PAUSE="
if defined KIT_PAUSE pause
exit /b %KIT_STATUS%

:advice
echo If Windows or an antivirus program blocked it: unpack the kit again after ticking
echo "Unblock" in the zip file's Properties, or allow kit\run-tests.exe in the antivirus
echo program (the kit's programs are not signed). A kit unpacked without its kit folder is not
echo whole: unpack the zip again, all of it.
goto :eof
