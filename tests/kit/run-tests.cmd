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

rem The runner of the system's width: it watches every program it starts as their debugger, and
rem a debugger watches only programs of its own width or narrower.
set "KIT_RUNNER=run-tests.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "KIT_RUNNER=run-tests64.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="ARM64" set "KIT_RUNNER=run-tests64.exe"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "KIT_RUNNER=run-tests64.exe"
if /i "%PROCESSOR_ARCHITEW6432%"=="ARM64" set "KIT_RUNNER=run-tests64.exe"
if not exist "%~dp0kit\%KIT_RUNNER%" goto :no_runner

rem Whether this window closes with the kit is the runner's to judge: a cmd.exe started with /c
rem to run this file alone closes, a console's stays. It gets this cmd.exe's command line, its
rem quotes made # (a quote cannot pass through set).
set "KELVORN_KIT_HOST=%CMDCMDLINE:"=#%"
rem The runner tells its verdict by statuses of its own, 1263075328 (0x4B490000) and the two
rem after it, which no Windows error and no killed or crashed program ends with. It is started
rem once first only to say that it can start (1263075331): what cannot start is told apart from
rem what started and ended before its verdict, with no file that two kits at once could share.
"%~dp0kit\%KIT_RUNNER%" --can-start
set "KIT_STATUS=%ERRORLEVEL%"
if not "%KIT_STATUS%"=="1263075331" goto :not_started
"%~dp0kit\%KIT_RUNNER%" %*
set "KIT_STATUS=%ERRORLEVEL%"
if "%KIT_STATUS%"=="1263075328" exit /b 0
if "%KIT_STATUS%"=="1263075329" exit /b 1
if "%KIT_STATUS%"=="1263075330" exit /b 2
echo KIT FAILED: kit\%KIT_RUNNER% ended before its verdict, with status %KIT_STATUS%: it was
echo ended from outside, or it crashed. Run the kit again; if it ends so again, send back what
echo this window shows.
set "KIT_STATUS=1"
goto :done

:too_deep
echo KIT FAILED: the kit's folder is too deep for Windows' path limit: "%~dp0" has more
echo than 179 characters, and the kit needs 80 more below it. Unpack the kit into a shorter
echo folder, such as C:\Kelvorn-kit.
set "KIT_STATUS=1"
goto :done

:no_runner
echo KIT FAILED: kit\%KIT_RUNNER% could not start (it is not in the kit's folder).
call :advice
set "KIT_STATUS=1"
goto :done

:not_started
echo KIT FAILED: kit\%KIT_RUNNER% could not start (status %KIT_STATUS%).
call :advice
set "KIT_STATUS=1"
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
echo "Unblock" in the zip file's Properties, or allow kit\%KIT_RUNNER% in the antivirus
echo program (the kit's programs are not signed). A kit unpacked without its kit folder is not
echo whole: unpack the zip again, all of it.
goto :eof
