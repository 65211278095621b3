#!/usr/bin/env python3
"""The Windows test kit as a maintainer meets it, under Wine: unpacked into a fresh folder outside
the build tree whose path holds spaces and Chinese characters, run-tests.cmd is run by Wine's
cmd.exe in a fresh 64-bit prefix, where both widths run. Wine's drive does not answer the direct
SCSI pass-through, so the step on the real drive is never passed here: it is "not run".

- whole: the whole kit says KIT PASSED with the count of steps that ran and why real-drive did
  not, exit status 0, and kit-results.txt in the kit's folder in UTF-8 with a byte order mark and
  CR LF, naming the system, every step and its result with its details under it, the checks left
  out, the verdict, and at its end where it lies. A partial run after it keeps its results apart.
- altered: the kit with one byte of the 32-bit program's window caption altered after the
  build: KIT FAILED, naming the checksums and the window's tests, exit status not 0.
- winxp: Wine reporting Windows XP: the test programs are reported as unable to start there,
  the steps that can run do, and the verdict counts them.
- win32: on 32-bit Windows (a 32-bit prefix), the 32-bit runner presses and runs the 32-bit
  programs as their debugger, and tells the 64-bit steps as needing 64-bit Windows.
- highdpi: the 32-bit window's tests in a prefix of 144 dpi: the high-resolution checks run
  (with the variables the runner adds for them) and pass, the 96-dpi layout checks say why they
  do not, and the results name the screen's resolution and the form's font as measured there.
- chinese: a Chinese Windows (zh_CN, code page 936): the window's tests pass, a good build's
  message passes with the system's "确定", and a box with OK and Cancel fails in those words.
- faults: what a maintainer may meet: broken builds of the 64-bit program, in kits run side by
  side: a real access violation inside the press and one outside any window procedure (told a
  crash within seconds, with where it happened), a second box, the right text under another
  caption with an icon, a window that comes up before its button and shows its message after
  the press came back, a press that shows nothing (never passed); a DLL dropped beside a test
  program (failed by the checksums), a test program that floods its output, GoogleTest's
  variables in the environment, a test program that runs no tests, a kit without its
  runner, a runner killed half way, an
  unwritable %TEMP% and kit folder, a kit folder too deep for Windows' path limit, an answer
  time of many characters, and no pause when run from a script.

Each case runs alone in a kit and a prefix of its own, so that the cases run side by side.

usage: kit_test.py whole|altered|winxp|faults|highdpi|win32|chinese BUILD_DIR KIT_ZIP STANDINS_DIR
                   [STANDINS_DIR_OF_THE_32_BIT_BUILD]
"""
import contextlib
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PROGRAMS = ["unit_tests", "disk_check_tests", "real_drive_tests", "show_message_tests",
            "form_tests", "program_resources_tests", "e2e_tests"]
STEPS = ["checksums", "real-drive", "planted-dlls"] + [
    f"{program}-{width}" for width in ("win32", "win64") for program in PROGRAMS]
# What the window and the dialog load by name after start-up: Windows' own search order for them,
# as in the real-disk guest, so that the planted DLLs beside the copies can be found.
PLANTED = "uxtheme,dwmapi,msimg32"
# Wine's drive refuses the pass-through with ERROR_NOT_SUPPORTED.
NOT_ANSWERED = "drive 0 does not answer the direct SCSI pass-through (error 50)"

faults = []
prefix = "prefix-kit"  # the prefix of the case that runs, made fresh for it
language = {}  # the locale variables of the case's Wine, where it has a language of its own


def fault(text):
    print("FAULT:", text)
    faults.append(text)


def unpack(kit_zip, parent, name="kelvorn kit 测试 "):
    folder = tempfile.mkdtemp(prefix=name, dir=parent)
    with zipfile.ZipFile(kit_zip) as kit:
        kit.extractall(folder)
    return folder


class CannotMakeUnwritable(Exception):
    pass


@contextlib.contextmanager
def unwritable(folder):
    """The folder, for as long as the block runs, one where nothing can be written. Root writes
    anywhere, but not into an immutable folder (chattr +i); any other user not into one whose
    write permission is taken away."""
    if os.geteuid() == 0:
        made = subprocess.run(["chattr", "+i", folder], capture_output=True, text=True)
        if made.returncode != 0:
            raise CannotMakeUnwritable(f"chattr +i {folder}: {made.stderr.strip()}; as root they "
                                       "need a file system that keeps the immutable mark, or run "
                                       "make test as a user who is not root")
        try:
            yield
        finally:
            subprocess.run(["chattr", "-i", folder], check=True)
    else:
        mode = os.stat(folder).st_mode
        os.chmod(folder, 0o555)
        try:
            yield
        finally:
            os.chmod(folder, mode)


# cmd.exe by its full path, as Windows starts it for run-tests.cmd, and reg.exe too: Wine's
# loader starts a program named by its name alone through start.exe, a process more to start
# that Windows does not have, and under load Wine then and again fails to start it
# ("ShellExecuteEx failed: Internal error"), before anything of the kit has run.
CMD = "C:\\windows\\system32\\cmd.exe"
REG = "C:\\windows\\system32\\reg.exe"


def run_kit(build, folder, steps, version=None, pause=False, extra=None, temp=None,
            windows=None, in_prefix=None, timeout=3600):
    """run-tests.cmd as Wine's cmd.exe runs it in the kit's folder: (exit status, output).
    `temp`: the folder %TEMP% and %TMP% name, set in the cmd.exe that runs the kit (Wine sets
    them from the prefix's registry, whatever the environment it was started with says).
    `windows`: variables set there too, for Windows alone: Wine itself reads some of the same
    names (TMPDIR, TERM) in the environment it is started with. `in_prefix`: another prefix
    than the case's."""
    environment = dict(os.environ, KELVORN_WINE_PREFIX=in_prefix or prefix,
                       WINEDLLOVERRIDES=f"mscoree,mshtml=;{PLANTED}=n,b", **language)
    environment.pop("KELVORN_KIT_ANSWER_SECONDS", None)
    environment.pop("KELVORN_KIT_WAIT_SCALE", None)
    if not pause:
        environment["KELVORN_KIT_NO_PAUSE"] = "1"
    if version:
        environment["KELVORN_WINE_VERSION"] = version
    environment.update(extra or {})
    command = ["run-tests.cmd"] + steps
    settings = dict(windows or {})
    if temp:
        settings.update(TEMP=temp, TMP=temp)
    if settings:
        # A script of its own beside the kit, not in it (the checksums would name it).
        name = f"with-settings-{os.path.basename(folder)}.cmd"
        with open(os.path.join(os.path.dirname(folder), name), "w", newline="\r\n",
                  encoding="utf-8") as out:
            for variable, value in settings.items():
                out.write(f'@set "{variable}={value}"\n')
            out.write("@call run-tests.cmd %*\n@exit /b %ERRORLEVEL%\n")
        command = [windows_path(os.path.dirname(folder)) + name] + steps
    done = subprocess.run([os.path.join(build, "wine-run.sh"), CMD, "/c"] + command,
                          cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout)
    output = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    errors = done.stderr.decode("utf-8", "replace").strip()
    if errors or not output.strip():
        # Wine's own complaints say why where a program did not start.
        print(f"run-tests.cmd {' '.join(steps)} in {folder} ended with status {done.returncode}, "
              f"having printed {len(output)} characters; its errors: {errors or 'none'}",
              flush=True)
    return done.returncode, output


def results_of(folder, name="kit-results.txt"):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        fault(f"no {name} in {folder}")
        return []
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fault(f"{name} has no byte order mark")
    body = data[3:]
    if body.replace(b"\r\n", b"").count(b"\n") or body.replace(b"\r\n", b"").count(b"\r"):
        fault(f"{name} has a line end other than CR LF")
    if not body.endswith(b"\r\n"):
        fault(f"{name} does not end its last line")
    return body.decode("utf-8").split("\r\n")[:-1]


def windows_path(folder):
    return "Z:" + folder.replace("/", "\\") + "\\"


def expect_line(lines, start, what):
    found = [line for line in lines if line.startswith(start)]
    if not found:
        fault(f"the results name no {what} (no line starting {start!r})")
    return found[0] if found else ""


def expect_exact(lines, wanted, what, why):
    """The results' line that starts as wanted does, which must be wanted whole."""
    start = wanted.split(": ", 1)[0] + ": "
    if expect_line(lines, start, what) != wanted:
        fault(f"the results do not say {why}")


def verdict_of(output):
    shown = [line for line in output.split("\n") if line]
    return shown[-2] if len(shown) > 1 else ""


def details_under(lines, step):
    """The lines below a step's own line, up to the next line that is not a detail."""
    at = [i for i, line in enumerate(lines) if line.startswith(step + ": ")]
    if not at:
        return []
    found = []
    for line in lines[at[0] + 1:]:
        if not line.startswith("  "):
            break
        found.append(line)
    return found


def why_steps_failed(folder, name="kit-results-partial.txt"):
    """What the results file says below each step that failed: the kit's own output names a
    failed test and no more, and the file goes with the case's folder."""
    if not os.path.exists(os.path.join(folder, name)):
        return f"(no {name} to say why)"
    lines = results_of(folder, name)
    failed = [line.split(": ", 1)[0] for line in lines if ": FAILED" in line
              and not line.startswith(" ")]
    told = [f"{step}: " + " | ".join(detail.strip() for detail in details_under(lines, step))
            for step in failed]
    return "; why, as its results tell it: " + ("; ".join(told) or "nothing below a step")


def with_sums(folder):
    """SHA256SUMS made to match the kit's files as they are now, as one who altered them on
    purpose would."""
    path = os.path.join(folder, "SHA256SUMS")
    lines = open(path, encoding="utf-8").read().splitlines()
    made = []
    for line in lines:
        name = line[66:]
        data = open(os.path.join(folder, name.replace("/", os.sep)), "rb").read()
        made.append(f"{hashlib.sha256(data).hexdigest()}  {name}")
    open(path, "w", encoding="utf-8", newline="\n").write("\n".join(made) + "\n")


def whole_kit(build, kit_zip, parent, *_):
    folder = unpack(kit_zip, parent)
    guide = results_of(folder, "README.txt")
    if not any("KELVORN_KIT_NO_PAUSE" in line for line in guide) or not any(
            "kit-results-partial.txt" in line for line in guide) or not any(
            "KELVORN_KIT_WAIT_SCALE" in line for line in guide):
        fault("the kit's README.txt does not tell its settings and its partial runs")
    status, output = run_kit(build, folder, [])
    print(output)
    shown = [line for line in output.split("\n") if line]
    if status != 0:
        fault(f"the kit ended with exit status {status}, not 0")
    wanted = f"KIT PASSED: 16 of 17 steps; real-drive not run: {NOT_ANSWERED}"
    if verdict_of(output) != wanted:
        fault(f"the kit's verdict is {verdict_of(output)!r}, not {wanted!r}")
    where = windows_path(folder) + "kit-results.txt"
    if not shown or shown[-1] != f"These results: {where}":
        fault(f"the kit's last line is {shown[-1] if shown else ''!r}, not where the results lie")
    lines = results_of(folder)
    expect_line(lines, "Windows: Windows ", "Windows version and build")
    expect_exact(lines, "System: 64-bit", "width of the system", "the system is 64-bit")
    expect_exact(lines, "Screen: 96 pixels per inch", "pixels per inch",
                 "the screen has 96 pixels per inch")
    # The prefix holds Windows' own bitmap MS Sans Serif, as Windows does.
    expect_exact(lines, "Form font: MS Sans Serif, 13 pixels high at -11", "form's font",
                 "the form's font is MS Sans Serif, 13 pixels high at -11")
    expect_line(lines, "ANSI code page: ", "ANSI code page")
    expect_exact(lines, "Administrator: yes", "rights",
                 "it ran as administrator (as it does under Wine)")
    for step in STEPS:
        if step != "real-drive":
            expect_line(lines, f"{step}: passed", f"passed step {step}")
    if f"real-drive: not run: {NOT_ANSWERED}" not in lines:
        fault("the results do not say real-drive did not run because the drive does not answer")
    # Each step's details stand under its own line.
    below = details_under(lines, "real-drive")
    if not any(line.startswith("  The kit's own INQUIRY: ") for line in below) or not any(
            line.startswith("  Kelvorn.exe (32-bit): ") for line in below):
        fault(f"the real-drive step's details are not under its line: {below}")
    if "  HighDpi.*: 3 not run here: needs 120 or 144 dpi" not in \
            details_under(lines, "e2e_tests-win32"):
        fault("the results do not say, under e2e_tests-win32, that the high-resolution checks "
              "did not run at 96 dpi")
    if not any(line.startswith("Left out here") for line in lines):
        fault("the results do not say which checks they leave out")
    if wanted not in lines or lines[-1] != f"These results: {where}":
        fault("the results do not end with the verdict and where they lie")

    # A partial run after it leaves the whole run's results as they were, and says it is one.
    whole = open(os.path.join(folder, "kit-results.txt"), "rb").read()
    status, output = run_kit(build, folder, ["checksums"])
    print(output)
    if open(os.path.join(folder, "kit-results.txt"), "rb").read() != whole:
        fault("a partial run replaced the whole run's kit-results.txt")
    partial = results_of(folder, "kit-results-partial.txt")
    if status != 0 or "KIT PASSED: 1 of 17 steps (a partial run)" not in partial:
        fault(f"the partial run's verdict is {verdict_of(output)!r}, exit status {status}")
    return folder


def altered_kit(build, kit_zip, parent, *_):
    """The kit with one byte of the 32-bit program's window caption changed after the build."""
    folder = unpack(kit_zip, parent, "kelvorn kit 改 ")
    program = os.path.join(folder, "Kelvorn.exe")
    data = open(program, "rb").read()
    caption = b"Caption = ' Kelvorn 2010-04-01'"
    if data.count(caption) != 1:
        fault("the 32-bit program does not hold its form description's caption once")
        return
    open(program, "wb").write(data.replace(caption, caption.replace(b"01'", b"02'")))
    status, output = run_kit(build, folder, ["checksums", "real-drive", "e2e_tests-win32:main"])
    print(output)
    if status == 0:
        fault("the altered kit ended with exit status 0")
    wanted = ("KIT FAILED: checksums, e2e_tests-win32; 2 of 17 steps ran (a partial run); "
              f"real-drive not run: {NOT_ANSWERED}")
    if verdict_of(output) != wanted:
        fault(f"the altered kit's verdict is {verdict_of(output)!r}, not {wanted!r}")
    lines = results_of(folder, "kit-results-partial.txt")
    if "checksums: FAILED: not as the kit was built: Kelvorn.exe (of 26)" not in lines:
        fault("the altered kit's results do not name Kelvorn.exe as altered")
    if not any("FAILED Window.OpensWithItsCaptionPlaceAndSizeInAFixedDialogFrame" in line
               for line in details_under(lines, "e2e_tests-win32")):
        fault("the altered kit's results do not name, under its step, the window test that saw "
              "the caption")
    if not faults:
        print("the altered kit failed, naming what failed, as it must")


def on_windows_xp(build, kit_zip, parent, *_):
    folder = unpack(kit_zip, parent)
    status, output = run_kit(build, folder, [], version="winxp")
    print(output)
    lines = output.split("\n")
    if not any(line.startswith("Windows: Windows 5.1 ") for line in lines):
        fault("with Wine reporting Windows XP, the kit did not say it ran on Windows XP")
    for width in ("win32", "win64"):
        if f"unit_tests-{width}: not run: cannot start on Windows XP: its threading runtime needs " \
           "GetTickCount64, which came with Windows Vista" not in lines:
            fault(f"on Windows XP the kit did not say unit_tests-{width} cannot start there")
    for step in ("checksums", "planted-dlls"):
        if not any(line.startswith(f"{step}: passed") for line in lines):
            fault(f"on Windows XP the kit did not run {step}, which runs there")
    wanted = f"KIT PASSED: 2 of 17 steps; 14 cannot run on Windows XP; real-drive not run: " \
             f"{NOT_ANSWERED}"
    if verdict_of(output) != wanted:
        fault(f"on Windows XP the kit's verdict is {verdict_of(output)!r}, not {wanted!r}")
    if status != 0:
        fault(f"on Windows XP the kit ended with exit status {status}")


def at_high_dpi(build, kit_zip, parent, standins):
    """The 32-bit window's tests at 144 dpi, where the high-resolution checks run with the two
    variables the runner adds for them, and the 96-dpi layout checks say why they do not."""
    folder = unpack(kit_zip, parent, "kelvorn kit 144 dpi ")
    # Two of its runs, as a maintainer may ask for them: the everyday checks and the
    # high-resolution ones.
    status, output = run_kit(build, folder, ["e2e_tests-win32:main", "e2e_tests-win32:high-dpi"])
    print(output)
    if status != 0:
        fault(f"at 144 dpi the window's tests ended with exit status {status}")
    if "  running e2e_tests-win32 (high-dpi)" not in output.split("\n"):
        fault("at 144 dpi the kit did not run the high-resolution checks")
    lines = results_of(folder, "kit-results-partial.txt")
    expect_exact(lines, "Screen: 144 pixels per inch", "pixels per inch",
                 "the screen has 144 pixels per inch")
    expect_exact(lines, "Form font: MS Sans Serif, 20 pixels high at -17", "form's font",
                 "the form's font is MS Sans Serif, 20 pixels high at -17")
    expect_line(lines, "e2e_tests-win32: passed", "passed step e2e_tests-win32")
    below = details_under(lines, "e2e_tests-win32")
    skipped_high = [line for line in below if "not run" in line and (
        line.startswith("  e2e_tests-win32 (high-dpi): ") or line.startswith("  HighDpi:"))]
    if skipped_high:
        fault(f"at 144 dpi high-resolution checks did not run: {skipped_high}")
    if not any(line.startswith("  e2e_tests-win32: Window.") and "not run: checks the layout at "
               "96 pixels per inch, and this screen has 144" in line for line in below):
        fault(f"at 144 dpi the 96-dpi layout checks are not told as not run: {below}")
    print("\n".join(below))


# What the broken builds that answer show under Wine: its drive does not answer, so they answer
# for it as a disk of no virtual machine would (tests/kit/standins/answering_request.cpp).
SHOWN = "请在VMware中测试!"
SHOWN_ANSWER = f'showed "{SHOWN}" captioned "Kelvorn"'
# What a press that shows anything but its message is told after what it showed.
RULE = "where a press shows nothing or one message box of its own"
# Broken builds planted as a shipped program (tests/kit/standins), the 64-bit one unless said,
# each with what real-drive must be under Wine, whose drive does not answer, and what the press
# must be told as.
PRESSES = [
    ("crash", "FAILED", "it crashed: 0xC0000005 (access violation) at Kelvorn.exe+0x",
     "inside the press"),
    ("thread_crash", "FAILED", "it crashed: 0xC0000005 (access violation) at Kelvorn.exe+0x",
     "outside any window procedure"),
    ("second_box", "FAILED",
     f'it showed 2 windows: a message box captioned "Kelvorn" saying "{SHOWN}" with no icon; a '
     'message box captioned "Error" saying "Error" with no icon', "a second box"),
    ("caption", "FAILED",
     f'it showed a message box captioned "Error" saying "{SHOWN}" with an icon',
     "a caption not its own"),
    ("ok_cancel", "FAILED", f'saying "{SHOWN}" with no icon, the buttons "OK", "Cancel" (it has '
     'the buttons "OK", "Cancel", not "OK" alone)', "OK and Cancel"),
    ("dialog", "FAILED", f'saying "{SHOWN}", "错误 5: 拒绝访问" with no icon, the buttons "OK", '
     '"Retry"', "a dialog of its own with a second text and a second button"),
    ("unowned", "FAILED", "(it is owned by no window, so its window takes input under it)",
     "the right box owned by no window"),
    # Told by how soon the runner saw it: gone before it was read, or read and gone by itself.
    ("quick_box", "FAILED", ("that came and went before it could be read",
                             "which went by itself before a user could have read it"),
     "a box the program closes itself 10 ms after it comes up"),
    ("undebugged", "FAILED", f"as a user runs it: it showed 2 windows: a message box captioned "
     f'"Kelvorn" saying "{SHOWN}" with no icon; a message box captioned "Error"',
     "a second box only where no debugger watches it"),
    # A crash that a message sent from another process would run inside the system's delivery of
    # it, which swallows it: in the C library once the message is read, and one only where no
    # debugger watches.
    ("library_crash", "FAILED", "it crashed: 0xC0000005 (access violation) at msvcrt.dll+0x",
     "a null pointer given to the C library once the message is read"),
    ("undebugged_crash", "FAILED", "as a user runs it: it crashed: 0xC0000005 (access violation)",
     "a crash only where no debugger watches"),
    # The right box, changed by the program while its user reads it: told by the change where
    # it was first read before the change came (under Wine, which tells no change, that depends
    # on how soon the runner saw it), and always by how it stood when it was dismissed.
    ("changed_text", "FAILED", ('while it showed, its text changed to "Error", where a message '
                                'stays as it came up; when it was dismissed, it says "Error"',
                                'saying "Error" with no icon (it says "Error")'),
     "a box whose text changes"),
    ("moved_box", "FAILED", "it lies outside the work area of every monitor",
     "a box moved off every monitor"),
    ("enabled_form", "FAILED", ("its window took input again under it",
                                "its window takes input while it shows"),
     "a form enabled again under its box"),
    ("closing_box", "FAILED", ("which went by itself before a user could have read it",
                               "that came and went before it could be read"),
     "a box the program closes itself after a second"),
    ("late_box", "FAILED", 'with no icon; a message box captioned "Error" saying "Error"',
     "a box two and a half seconds after the message"),
    # The two processes show their boxes at once: either may be seen first.
    ("second_process", "FAILED", ('with no icon; a message box captioned "Error" saying "Error"',
                                  'it showed 2 windows: a message box captioned "Error" saying '
                                  f'"Error" with no icon; a message box captioned "Kelvorn" '
                                  f'saying "{SHOWN}" with no icon'),
     "a box of a second process of the program's"),
    ("left_process", "FAILED", 'it started "Kelvorn.exe" (process ',
     "a process left behind to show a box later"),
    # The same two, their second process started away from the job the press runs in, as a
    # double-clicked program may start one.
    ("away_process", "FAILED", ('with no icon; a message box captioned "Error" saying "Error"',
                                'it showed 2 windows: a message box captioned "Error" saying '
                                f'"Error" with no icon; a message box captioned "Kelvorn" '
                                f'saying "{SHOWN}" with no icon'),
     "a box of a second process started away from the program's job"),
    ("left_away", "FAILED", ", started away from its job), which it left running",
     "a process started away from the program's job and left behind to show a box later"),
    ("exits", "FAILED", "it ended by itself with status 0x00000007 before its window was closed",
     "a program that ends at its message with a status of its own"),
    ("late", "not run", SHOWN_ANSWER,
     "a window before its button, whose message is shown after the press came back"),
    ("silent", "not run", "showed no message", "a press that shows nothing"),
    ("probing", "not run", SHOWN_ANSWER,
     "a fault inside a system DLL that handles it, before the request"),
    ("crash32", "FAILED", "it crashed: 0xC0000005 (access violation) at Kelvorn.exe+0x",
     "inside the 32-bit program's press, watched by the 64-bit runner"),
]
# The answer time the crashes are pressed with (KELVORN_KIT_ANSWER_SECONDS): far beyond what a
# crash told at once takes on any machine.
CRASH_ANSWER_SECONDS = 600
# Where each is planted, when not in the 64-bit program's place.
PLANTED_AS = {"crash32": ("Kelvorn.exe", "Kelvorn.exe (32-bit)", "crash")}


def plant(kit_zip, parent, standins, standin):
    folder = unpack(kit_zip, parent, f"kelvorn kit {standin} ")
    place, _, built = PLANTED_AS.get(standin, (os.path.join("win64", "Kelvorn.exe"), "", standin))
    source = os.path.join(standins32 if standin.endswith("32") else standins, built, "Kelvorn.exe")
    shutil.copy(source, os.path.join(folder, place))
    with_sums(folder)
    return folder


standins32 = ""  # the 32-bit build's stand-ins, where the case is given them


def presses_told(build, kit_zip, parent, standins):
    """Each broken build in a kit of its own, all side by side: kits started at once, as two
    maintainers' may be, must each tell their own verdict."""
    runs = {}

    def run(standin):
        folder = plant(kit_zip, parent, standins, standin)
        started = time.monotonic()
        # A crash is told as it happens: with an answer time of ten minutes, one told only once
        # the press's time ran out shows as such however loaded the machine is.
        answer = {"KELVORN_KIT_ANSWER_SECONDS": str(CRASH_ANSWER_SECONDS)} if "crash" in standin \
            else None
        # What the press left running holds the kit's output open, and so the run: given
        # longer than the crashes' answer time, that is told by name.
        try:
            status, output = run_kit(build, folder, ["real-drive"], extra=answer,
                                     timeout=CRASH_ANSWER_SECONDS + 300)
        except subprocess.TimeoutExpired:
            status, output = None, ""
        runs[standin] = (folder, status, output, time.monotonic() - started, left_from(folder))

    # A few at a time: each kit presses both widths twice at once, and on two processors many
    # more would outwait the kit's own waits.
    at_once = threading.Semaphore(6)

    def one_at_a_place(standin):
        with at_once:
            run(standin)

    threads = [threading.Thread(target=one_at_a_place, args=(case[0],)) for case in PRESSES]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for standin, result, told, what in PRESSES:
        folder, status, output, seconds, left = runs[standin]
        if status is None:
            fault(f"{what}: the kit did not end within {CRASH_ANSWER_SECONDS + 300} s")
        if left:
            fault(f"{what}: still running from the kit's folder once the kit ended: {left}")
        print(f"== {standin} ({what}), {seconds:.0f} s\n{output}")
        lines = results_of(folder, "kit-results-partial.txt")
        step = [line for line in lines if line.startswith("real-drive: ")]
        if not step or not step[0].startswith(f"real-drive: {result}"):
            fault(f"{what}: real-drive is {step}, not {result}")
        shown_as = PLANTED_AS.get(standin, ("", "win64\\Kelvorn.exe (64-bit)", ""))[1]
        pressed = [line for line in details_under(lines, "real-drive")
                   if line.startswith(f"  {shown_as}: ")]
        either = told if isinstance(told, tuple) else (told,)
        if not pressed or not any(one in pressed[0] for one in either):
            fault(f"{what}: the press is told {pressed}, not {' or '.join(map(repr, either))}")
        # No step passes: a failed one fails the kit, and so does a run where none ran.
        if status == 0:
            fault(f"{what}: the kit ended with exit status 0")
        if result == "FAILED" and verdict_of(output) != "KIT FAILED: real-drive; 1 of 17 steps " \
                                                         "ran (a partial run)":
            fault(f"{what}: the kit's verdict is {verdict_of(output)!r}")
        if "crash" in standin and seconds > CRASH_ANSWER_SECONDS / 2:
            fault(f"{what}: the crash took {seconds:.0f} s to be told, as if only once the "
                  f"press's answer time of {CRASH_ANSWER_SECONDS} s had run out")


def left_from(folder):
    """What still runs from the kit's folder once its run has ended, given the ten seconds a
    process ended by Windows may take to go from Linux's list: nothing, where all was ended."""
    place = os.path.basename(folder)
    deadline = time.monotonic() + 10
    while True:
        left = subprocess.run(["pgrep", "-af", place], capture_output=True, text=True).stdout
        if not left.strip() or time.monotonic() > deadline:
            subprocess.run(["pkill", "-9", "-f", place])
            return left.strip()
        time.sleep(0.2)


def running_while(pattern, going):
    """Waits, up to two minutes and while `going()` holds, until a process whose command line
    matches `pattern` runs: a kit's step under way, for a second run to meet it."""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and going() and subprocess.run(
            ["pgrep", "-f", pattern], capture_output=True).returncode != 0:
        time.sleep(0.2)


def kill_the_runner_half_way(build, folder):
    """run-tests.cmd with its runner killed (SIGKILL) while it runs a test program; its exit
    status and output, or None where the runner was never seen."""
    environment = dict(os.environ, KELVORN_WINE_PREFIX=prefix, KELVORN_KIT_NO_PAUSE="1")
    kit = subprocess.Popen([os.path.join(build, "wine-run.sh"), CMD, "/c", "run-tests.cmd",
                            "e2e_tests-win64"], cwd=folder, env=environment,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    runner = None
    deadline = time.monotonic() + 60
    while runner is None and time.monotonic() < deadline and kit.poll() is None:
        time.sleep(0.5)
        # This kit's runner alone, by its folder, once it runs the test program (not its
        # --can-start): other kits run beside it.
        place = os.path.basename(folder)
        found = subprocess.run(["pgrep", "-f", f"{place}.kit.run-tests64.exe"],
                               capture_output=True, text=True).stdout.split()
        if found and subprocess.run(["pgrep", "-f", f"{place}.kit.win64.e2e_tests.exe"],
                                    capture_output=True).returncode == 0:
            runner = found
    if runner is None:
        fault("the runner was never seen running a test program, so it could not be killed")
        kit.kill()
        kit.wait()
        return None
    for pid in runner:
        subprocess.run(["kill", "-9", pid])
    try:
        output = kit.communicate(timeout=120)[0]
    except subprocess.TimeoutExpired:
        # Something the runner started outlived it and holds run-tests.cmd's output open: a
        # fault of the kit's containment, named, and then ended so that the case ends too.
        left = subprocess.run(["pgrep", "-af", place], capture_output=True, text=True).stdout
        fault(f"run-tests.cmd did not end within 120 s of its runner being killed; still "
              f"running from the kit's folder: {left.strip() or 'nothing'}")
        subprocess.run(["pkill", "-9", "-f", place])
        output = kit.communicate(timeout=60)[0]
    return kit.returncode, output.decode("utf-8", "replace").replace("\r\n", "\n")


def flooded(build, kit_zip, parent, standins):
    """A test program that writes without end: the runner keeps to its bounds (the last lines in
    memory, the file it keeps cut at its limit), ends it once it has written more than it keeps,
    reaches its verdict and fails the step, saying so."""
    folder = unpack(kit_zip, parent, "kelvorn kit flood ")
    shutil.copy(os.path.join(standins, "flood", "flood.exe"),
                os.path.join(folder, "kit", "win64", "unit_tests.exe"))
    with_sums(folder)
    environment = dict(os.environ, KELVORN_WINE_PREFIX=prefix, KELVORN_KIT_NO_PAUSE="1")
    started = time.monotonic()
    kit = subprocess.Popen([os.path.join(build, "wine-run.sh"), CMD, "/c", "run-tests.cmd",
                            "unit_tests-win64"], cwd=folder, env=environment,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    # The most memory the runner held at any time, as Linux counts its process.
    place = os.path.basename(folder)
    most = 0
    while kit.poll() is None:
        for pid in subprocess.run(["pgrep", "-f", f"{place}.kit.run-tests64.exe"],
                                  capture_output=True, text=True).stdout.split():
            try:
                with open(f"/proc/{pid}/status") as status:
                    for line in status:
                        if line.startswith("VmRSS:"):
                            most = max(most, int(line.split()[1]) // 1024)
            except OSError:
                pass
        time.sleep(0.2)
    output = kit.communicate()[0].decode("utf-8", "replace").replace("\r\n", "\n")
    seconds = time.monotonic() - started
    print(output)
    print(f"the runner held at most {most} MB; the run took {seconds:.0f} s")
    if kit.returncode == 0 or "KIT FAILED: unit_tests-win64; 1 of 17 steps ran (a partial run)" \
            not in output:
        fault(f"a test program that writes without end was not failed with a verdict: {output}")
    if not any(line.startswith("unit_tests-win64: FAILED: ") and
               "wrote more than 64 MB, more than the kit keeps, and was ended then" in line
               for line in output.split("\n")):
        fault("the endless writer's step does not say it was ended for writing more than the kit "
              "keeps")
    if seconds > 300:
        fault(f"the endless writer held the kit for {seconds:.0f} s")
    if most > 200:
        fault(f"the runner held {most} MB of memory for a flood of output")
    kept = os.path.join(folder, "kit-output", "unit_tests-win64.txt")
    size = os.path.getsize(kept) if os.path.exists(kept) else -1
    if not 64 << 20 <= size < (64 << 20) + 1000:
        fault(f"the output the kit keeps of the flood is {size} bytes, not its 64 MB")


# Test programs of broken builds, each planted in a test program's place with the kit's list of
# its tests made to match (as one who altered the kit on purpose would), all in one kit: the
# place, the stand-in, its tests, and what its step must be told.
PLANTED_TESTS = [
    ("unit_tests", "skip_without_reason",
     ["Skipping.WithoutAReason", "Skipping.WithAReason", "Passing.Plainly"],
     "unit_tests-win64: FAILED: 1 failed (unit_tests-win64: Skipping.WithoutAReason was skipped "
     "without a reason)"),
    ("disk_check_tests", "all_skipped", ["Skipping.WithAReason", "Skipping.WithAnotherReason"],
     "disk_check_tests-win64: not run: none of its 2 listed tests ran here: each skipped itself"),
    ("real_drive_tests", "swallowed_crash", ["Passing.Plainly"],
     "real_drive_tests-win64: FAILED: 1 failed (real_drive_tests-win64: crashed: 0xC0000005 "
     "(access violation) at real_drive_tests.exe+0x"),
    ("show_message_tests", "system_fault", ["Probing.AnAddressThatHoldsNothing"],
     "show_message_tests-win64: passed: 1 tests passed; 1 of 1 listed tests ran"),
    ("form_tests", "teardown_failure", ["Passing.Plainly"],
     "form_tests-win64: FAILED: 1 failed (form_tests-win64: failed outside its tests, in a "
     "global set-up or tear-down)"),
]


def planted_tests(build, kit_zip, parent, standins):
    folder = unpack(kit_zip, parent, "kelvorn kit test programs ")
    listing = os.path.join(folder, "kit", "win64", "tests.list")
    lines = open(listing, encoding="utf-8").read().splitlines()
    places = {place for place, *_ in PLANTED_TESTS}
    kept = [line for line in lines if line.split("\t", 1)[0] not in places]
    for place, standin, tests, _ in PLANTED_TESTS:
        shutil.copy(os.path.join(standins, standin, f"{standin}.exe"),
                    os.path.join(folder, "kit", "win64", f"{place}.exe"))
        kept += [f"{place}\t{test}" for test in tests]
    open(listing, "w", encoding="utf-8", newline="\n").write("\n".join(kept) + "\n")
    with_sums(folder)
    status, output = run_kit(build, folder, [f"{place}-win64" for place, *_ in PLANTED_TESTS])
    print(output)
    shown = output.split("\n")
    for place, standin, _, told in PLANTED_TESTS:
        if not any(line.startswith(told) for line in shown):
            fault(f"{standin}, planted as {place}: the step is not told {told!r}")
    if status == 0:
        fault("the kit of broken test programs ended with exit status 0")


def every_test_counted(build, kit_zip, parent, standins):
    """GoogleTest's variables in the maintainer's environment (a build machine that shards its
    own tests may have them) change nothing: every listed test runs. A program that runs no
    tests, with GoogleTest's summary of none and status 0, fails its step."""
    folder = unpack(kit_zip, parent, "kelvorn kit gtest ")
    sharded = {"GTEST_TOTAL_SHARDS": "1000", "GTEST_SHARD_INDEX": "999", "GTEST_FILTER": "-*",
               "GTEST_BRIEF": "1", "GTEST_ALSO_RUN_DISABLED_TESTS": "1",
               "GTEST_OUTPUT": "xml:Z:\\nowhere\\report.xml",
               "KELVORN_PROGRAM": "Z:\\nowhere\\Kelvorn.exe",
               # What build systems hand GoogleTest: Bazel's filter and its files.
               "TESTBRIDGE_TEST_ONLY": "-*", "TESTBRIDGE_TEST_RUNNER_FAIL_FAST": "1",
               "XML_OUTPUT_FILE": "Z:\\nowhere\\bazel.xml",
               "TEST_PREMATURE_EXIT_FILE": "Z:\\nowhere\\exit", "TEST_TMPDIR": "Z:\\nowhere",
               "TERM": "xterm-256color", "TMPDIR": "Z:\\nowhere"}
    status, output = run_kit(build, folder, ["unit_tests-win64", "disk_check_tests-win64"],
                             windows=sharded)
    print(output)
    lines = output.split("\n")
    for step in ("unit_tests-win64", "disk_check_tests-win64"):
        told = [line for line in lines if line.startswith(f"{step}: ")]
        if not told or not told[0].startswith(f"{step}: passed: ") or " of 0 " in told[0]:
            fault(f"with GoogleTest's variables set, {step} was told {told}")
    listed = sum(1 for line in open(os.path.join(folder, "kit", "win64", "tests.list"),
                                    encoding="utf-8") if line.startswith("unit_tests\t"))
    if not any(line.startswith("unit_tests-win64: passed: ") and
               f"; {listed} of {listed} listed tests ran" in line for line in lines):
        fault(f"with GoogleTest's variables set, unit_tests-win64 did not run its {listed} tests")
    if status != 0:
        fault(f"with GoogleTest's variables set, the kit ended with exit status {status}")

    folder = unpack(kit_zip, parent, "kelvorn kit no tests ")
    shutil.copy(os.path.join(standins, "no_tests", "no_tests.exe"),
                os.path.join(folder, "kit", "win64", "unit_tests.exe"))
    with_sums(folder)
    status, output = run_kit(build, folder, ["unit_tests-win64"])
    print(output)
    if status == 0 or not any(
            line.startswith("unit_tests-win64: FAILED: ") and
            f"ran 0 of the {listed} listed tests it takes" in line for line in output.split("\n")):
        fault(f"a test program that runs no tests was not failed with the numbers: {output}")


def another_machine(build, kit_zip, parent):
    """What a maintainer's machine may be like, where a good build must still pass and every run
    says what it did."""
    # A user whose name is outside the ANSI code page (Wine's here is 1252), as a Chinese name
    # on an English Windows: a prefix of its own whose user's %TEMP% holds that name. Every test
    # program gets its report all the same.
    folder = unpack(kit_zip, parent, "kelvorn kit user ")
    temp = os.path.join(parent, "Users", "张三", "AppData", "Local", "Temp")
    os.makedirs(temp)
    user = prefix + "-zh"
    subprocess.run([os.path.join(SOURCE, "cmake", "wine-session.sh"), "fresh", build, "win64",
                    user], check=True, stdout=subprocess.DEVNULL)
    for name in ("TEMP", "TMP"):
        subprocess.run([os.path.join(build, "wine-run.sh"), REG, "add", "HKCU\\Environment",
                        "/v", name, "/t", "REG_EXPAND_SZ", "/d", windows_path(temp).rstrip("\\"),
                        "/f"], env=dict(os.environ, KELVORN_WINE_PREFIX=user), check=True,
                       stdin=subprocess.DEVNULL, capture_output=True)
    status, output = run_kit(build, folder, ["unit_tests-win64", "show_message_tests-win64"],
                             in_prefix=user)
    print(output)
    if status != 0 or not any(line.startswith("unit_tests-win64: passed: ")
                              for line in output.split("\n")) or \
            not any(line.startswith("Temporary folder: ") and "张三" in line
                    for line in output.split("\n")):
        fault(f"with %TEMP% outside the ANSI code page, a good build's tests did not pass"
              f"{why_steps_failed(folder)}: {output}")

    # A step the kit does not know: a verdict line and the status of a setting refused.
    status, output = run_kit(build, folder, ["realdrive"])
    print(output)
    last = [line for line in output.split("\n") if line][-1:]
    if status != 2 or last != ["KIT FAILED: no step realdrive (the steps are above); nothing ran"]:
        fault(f"a step the kit does not know ended with {status}: {output}")

    # Results that cannot take the place of an earlier run's (where they go stands a folder of
    # that name, which no file replaces): they go elsewhere, and the verdict says where and why.
    earlier = os.path.join(folder, "kit-results-partial.txt")
    if os.path.exists(earlier):
        os.remove(earlier)
    os.makedirs(earlier)
    status, output = run_kit(build, folder, ["checksums"])
    print(output)
    said = [line for line in output.split("\n") if line]
    if status != 0 or len(said) < 2 or not said[-2].startswith(
            "The kit's folder did not take the results (error ") or \
            "the kit-results-partial.txt in it is an earlier run's, not this run's" not in said[-2] \
            or not said[-1].startswith("These results: ") or "Kelvorn-kit" not in said[-1]:
        fault(f"results that could not be written beside the kit were not told where they went "
              f"and why: {output}")
    os.rmdir(earlier)

    # Two runs at once in one kit folder (two double-clicks): the second says so at once and
    # touches nothing of the first's, which passes.
    folder = unpack(kit_zip, parent, "kelvorn kit twice ")
    first = {}

    def run_first():
        first["run"] = run_kit(build, folder, ["planted-dlls", "unit_tests-win64"])

    thread = threading.Thread(target=run_first)
    thread.start()
    running_while(f"{os.path.basename(folder)}.kit.run-tests64.exe planted-dlls", thread.is_alive)
    started = time.monotonic()
    status, output = run_kit(build, folder, ["checksums"])
    seconds = time.monotonic() - started
    print(output)
    thread.join()
    if not output.strip().split("\n")[-1].startswith(
            "KIT FAILED: another run of the kit is under way in this folder") or status != 1:
        fault(f"a second run in a kit folder where one was under way did not say so: {output}")
    if seconds > 30:
        fault(f"the second run took {seconds:.0f} s to say that another was under way")
    status, output = first["run"]
    print(output)
    if status != 0 or "planted-dlls: passed" not in output:
        fault(f"the run under way when a second began did not pass: {output}")

    # One kit folder run by two machines at once (a share, the shared folder of virtual
    # machines): another prefix is another machine, which the first's mark in its session does
    # not reach. The second keeps all it writes in a folder of its own named after its computer
    # and the time; neither's results take the other's place, and nothing holds the folder after.
    folder = unpack(kit_zip, parent, "kelvorn kit shared ")
    first = {}
    thread = threading.Thread(target=lambda: first.update(
        run=run_kit(build, folder, ["planted-dlls", "unit_tests-win64"])))
    thread.start()
    running_while(f"{os.path.basename(folder)}.kit.run-tests64.exe planted-dlls", thread.is_alive)
    status, output = run_kit(build, folder, ["checksums"], in_prefix=user)
    print(output)
    thread.join()
    said = output.split("\n")
    own = [line for line in said if line.startswith("This run's folder: ")]
    results = [os.path.join(folder, name, "kit-results-partial.txt") for name in os.listdir(folder)
               if name.startswith("kit-run-")]
    if status != 0 or not any(line.startswith("checksums: passed") for line in said) or not own \
            or "\\kit-run-" not in own[0]:
        fault(f"the second machine's run in a kit folder held by another's did not pass in a "
              f"folder of its own: {output}")
    elif len(results) != 1 or not os.path.exists(results[0]) or not any(
            line.startswith("checksums: passed")
            for line in results_of(os.path.dirname(results[0]), "kit-results-partial.txt")):
        fault(f"the second machine's results are not in a folder of its own: {results}")
    status, output = first["run"]
    print(output)
    lines = results_of(folder, "kit-results-partial.txt")
    if status != 0 or "planted-dlls: passed" not in output or \
            not any(line.startswith("planted-dlls: passed") for line in lines) or \
            any(line.startswith("checksums: ") for line in lines):
        fault(f"the first machine's run did not keep its own results beside the kit: {output}")
    if os.path.exists(os.path.join(folder, "kit-run.lock")):
        fault("a run left the file it holds the kit's folder by")


def disturbed(build, kit_zip, parent):
    """A run its machine's user touches: clicks on the program's windows during the soak, as X
    input, which Wine takes for a user's hand. The step says the run was disturbed and to run
    the kit again: neither passed nor failed. Then two kits at once on that desktop. In a prefix of its own, whose screen is its own: a
    click on the screen the other kits of the case share would disturb theirs too."""
    folder = unpack(kit_zip, parent, "kelvorn kit touched ")
    touched = prefix + "-touched"
    subprocess.run([os.path.join(SOURCE, "cmake", "wine-session.sh"), "fresh", build, "win64",
                    touched], check=True, stdout=subprocess.DEVNULL)
    where = subprocess.run([os.path.join(build, "wine-run.sh"), "--where"], capture_output=True,
                           text=True, env=dict(os.environ, KELVORN_WINE_PREFIX=touched))
    display = dict(os.environ, DISPLAY=where.stdout.split()[1])
    over = threading.Event()
    clicks = []

    def click():
        while not over.is_set():
            found = subprocess.run(["xdotool", "search", "--name", "^Kelvorn$"], env=display,
                                   capture_output=True, text=True).stdout.split()
            if found and subprocess.run(["xdotool", "mousemove", "--window", found[0], "3", "3",
                                         "click", "1"], env=display).returncode == 0:
                clicks.append(found[0])
            over.wait(0.5)

    clicker = threading.Thread(target=click)
    clicker.start()
    try:
        status, output = run_kit(build, folder, ["e2e_tests-win64:soak"], in_prefix=touched)
    finally:
        over.set()
        clicker.join()
    print(output)
    said = [line for line in output.split("\n") if line.startswith("e2e_tests-win64: ")]
    if not clicks:
        fault("the case found no window of the program to click on during the soak")
    elif not said or not said[0].startswith("e2e_tests-win64: not run: the run was disturbed: ") \
            or "from the machine's user came while it ran" not in said[0] or status == 0:
        fault(f"a soak clicked on {len(clicks)} times by hand was not told disturbed: {said}")

    # Two kits at once on one desktop: the second, started while the first runs the window's
    # tests, waits for them, says so, and both pass, where side by side each would take the
    # other's focus and keyboard.
    kits = [unpack(kit_zip, parent, f"kelvorn kit beside {n} ") for n in (1, 2)]
    runs = {}

    def run_beside(kit):
        runs[kit] = run_kit(build, kit, ["e2e_tests-win64:main"], in_prefix=touched)

    first = threading.Thread(target=run_beside, args=(kits[0],))
    first.start()
    running_while(f"{os.path.basename(kits[0])}.kit.win64.e2e_tests.exe", first.is_alive)
    run_beside(kits[1])
    first.join()
    for kit, waits in zip(kits, (False, True)):
        status, output = runs[kit]
        print(output)
        if status != 0 or "e2e_tests-win64: passed" not in output:
            fault(f"of two kits at once on one desktop, one did not pass: {output}")
        if ("waiting for another kit on this desktop" in output) != waits:
            fault(f"of two kits at once on one desktop, the {'second' if waits else 'first'} "
                  f"{'did not say it waited' if waits else 'said it waited'}")


def faults_met(build, kit_zip, parent, standins):
    # Side by side: the presses (themselves a few at a time), the test programs, the machine.
    groups = [lambda: presses_told(build, kit_zip, parent, standins),
              lambda: (flooded(build, kit_zip, parent, standins),
                       planted_tests(build, kit_zip, parent, standins)),
              lambda: (every_test_counted(build, kit_zip, parent, standins),
                       another_machine(build, kit_zip, parent)),
              lambda: disturbed(build, kit_zip, parent)]
    threads = [threading.Thread(target=group) for group in groups]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    # A DLL dropped beside a test program, and run from a script without the variable that
    # keeps a double-click's window open: the checksums name the DLL, and nothing waits.
    folder = unpack(kit_zip, parent, "kelvorn kit dll ")
    shutil.copy(os.path.join(folder, "kit", "win32", "planted", "planted.dll"),
                os.path.join(folder, "kit", "win32", "version.dll"))
    status, output = run_kit(build, folder, ["checksums"], pause=True)
    print(output)
    if "checksums: FAILED: not listed in SHA256SUMS: kit\\win32\\version.dll (of 26)" not in \
            output.split("\n") or status == 0:
        fault("a DLL beside a test program did not fail the checksums by name")
    if "Press any key" in output:
        fault("run-tests.cmd waited for a key when a script ran it")

    # A kit without the runner of this system's width.
    folder = unpack(kit_zip, parent, "kelvorn kit no runner ")
    os.remove(os.path.join(folder, "kit", "run-tests64.exe"))
    status, output = run_kit(build, folder, [])
    print(output)
    if "KIT FAILED: kit\\run-tests64.exe could not start (it is not in the kit's folder)." not in \
            output or status == 0:
        fault("a kit without its runner did not say KIT FAILED")

    # A runner killed half way, as kill -9 or taskkill /f ends it: no verdict of its own, which
    # run-tests.cmd must tell, with a status that is not 0.
    # An earlier run's results are not left to be taken for its own.
    folder = unpack(kit_zip, parent, "kelvorn kit killed ")
    run_kit(build, folder, ["checksums"])
    killed = kill_the_runner_half_way(build, folder)
    if killed is not None:
        status, output = killed
        print(output)
        if "KIT FAILED: kit\\run-tests64.exe ended before its verdict" not in output or \
                status == 0 or "KIT PASSED" in output:
            fault(f"a runner killed half way was not told so: exit status {status}: {output}")
        if os.path.exists(os.path.join(folder, "kit-results-partial.txt")):
            fault("a runner killed half way left an earlier run's results beside the kit")

    # %TEMP% where nothing can be written, and a kit folder where nothing can be written either:
    # the verdict stands, with its own status, and the results are written where they can be or
    # said to be written nowhere.
    folder = unpack(kit_zip, parent, "kelvorn kit unwritable ")
    temp = os.path.join(parent, "temp nothing can write to")
    os.makedirs(temp)
    nowhere = windows_path(temp).rstrip("\\")
    try:
        with unwritable(temp):
            status, output = run_kit(build, folder, ["checksums"], temp=nowhere)
            print(output)
            if status != 0 or "KIT PASSED: 1 of 17 steps (a partial run)" not in output or \
                    "could not start" in output or \
                    not os.path.exists(os.path.join(folder, "kit-results-partial.txt")):
                fault(f"with an unwritable %TEMP% the kit did not pass its checksums alone: "
                      f"{output}")
            os.remove(os.path.join(folder, "kit-results-partial.txt"))
            with unwritable(folder):
                status, output = run_kit(build, folder, ["checksums"], temp=nowhere)
            print(output)
            if status != 0 or "KIT PASSED: 1 of 17 steps (a partial run)" not in output or \
                    "The results could not be written, neither here nor in" not in output:
                fault(f"with nothing writable the kit did not pass and say so: {output}")
    except CannotMakeUnwritable as error:
        print(f"not run: the unwritable %TEMP% and kit folder: {error}")

    # Two kits on folders nothing can be written to (read-only shares) at once: each writes its
    # copies and results under %TEMP% in a folder of its own, and each passes with its own.
    kits = [unpack(kit_zip, parent, f"kelvorn kit read-only {n} ") for n in (1, 2)]
    try:
        with unwritable(kits[0]), unwritable(kits[1]):
            runs = {}
            threads = [threading.Thread(target=lambda kit=kit: runs.update(
                {kit: run_kit(build, kit, ["planted-dlls"])})) for kit in kits]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        places = set()
        for kit in kits:
            status, output = runs[kit]
            print(output)
            said = [line for line in output.split("\n") if line.startswith("These results: ")]
            if status != 0 or "planted-dlls: passed" not in output or not said:
                fault(f"of two read-only kits at once, one did not pass with its own results: "
                      f"{output}")
            else:
                places.add(said[0])
        if len(places) != 2 and not faults:
            fault(f"two read-only kits at once wrote their results to one place: {places}")
    except CannotMakeUnwritable as error:
        print(f"not run: two read-only kits at once: {error}")

    # A kit folder too deep for Windows' path limit: told before anything runs.
    deep = os.path.join(parent, *(["kelvorn kit folder of some depth"] * 5))
    os.makedirs(deep)
    folder = unpack(kit_zip, deep)
    status, output = run_kit(build, folder, [])
    print(output)
    if "KIT FAILED: the kit's folder is too deep for Windows' path limit" not in output or \
            "C:\\Kelvorn-kit" not in output or status == 0:
        fault(f"a kit folder of {len(windows_path(folder))} characters was not told too deep")
    if os.path.exists(os.path.join(folder, "kit-results.txt")):
        fault("a kit in a folder too deep ran its steps")

    # The answer time, read whole: 20 characters of a number taken, 17 of no number refused.
    folder = unpack(kit_zip, parent, "kelvorn kit answer ")
    status, output = run_kit(build, folder, ["checksums"],
                             extra={"KELVORN_KIT_ANSWER_SECONDS": "00000000000000000015"})
    if status != 0 or "checksums: passed" not in output:
        fault(f"an answer time of 20 characters was not taken: {output}")
    status, output = run_kit(build, folder, ["checksums"],
                             extra={"KELVORN_KIT_ANSWER_SECONDS": "1234567890123456x"})
    print(output)
    if status != 2 or "KIT FAILED: KELVORN_KIT_ANSWER_SECONDS is not a number of seconds from 1 " \
                      "to 3600 (it holds 17 characters" not in output:
        fault(f"an answer time of 17 characters that is no number was not refused: {output}")
    # The wait scale likewise: a whole number from 1 to 20, told in the results, or refused.
    status, output = run_kit(build, folder, ["checksums"],
                             extra={"KELVORN_KIT_WAIT_SCALE": "0000000000000000000003"})
    if status != 0 or "Waits: the answer time 45 s, every wait times 3 (KELVORN_KIT_WAIT_SCALE)" \
            not in output.split("\n"):
        fault(f"a wait scale of 3 was not taken and told: {output}")
    status, output = run_kit(build, folder, ["checksums"], extra={"KELVORN_KIT_WAIT_SCALE": "21"})
    print(output)
    if status != 2 or "KIT FAILED: KELVORN_KIT_WAIT_SCALE is not a whole number from 1 to 20 " \
                      "(it holds 2 characters" not in output:
        fault(f"a wait scale of 21 was not refused: {output}")


def chinese_locale(build):
    """The variables that give Wine a Chinese Windows (zh_CN, code page 936): the locale built
    into the build folder, once, from the system's locale sources (the locales package)."""
    where = os.path.join(build, "locale")
    made = os.path.join(where, "zh_CN.UTF-8")
    if not os.path.isdir(made):
        os.makedirs(where, exist_ok=True)
        building = tempfile.mkdtemp(dir=where)
        subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8",
                        os.path.join(building, "zh_CN.UTF-8")], check=True)
        os.replace(os.path.join(building, "zh_CN.UTF-8"), made)
        os.rmdir(building)
    return {"LANG": "zh_CN.UTF-8", "LC_ALL": "zh_CN.UTF-8", "LOCPATH": where}


def in_chinese(build, kit_zip, parent, standins):
    """The kit on a Chinese Windows, where a message box names its OK "确定": a good build shows
    its message and passes; the window's own tests pass; a build whose box has OK and Cancel
    fails, told in the system's words."""
    folder = unpack(kit_zip, parent)
    status, output = run_kit(build, folder, ["e2e_tests-win64:main"])
    print(output)
    lines = [line for line in output.split("\n") if line]
    if "ANSI code page: 936" not in lines:
        fault("Wine did not take the Chinese locale: the kit does not tell code page 936")
    if status != 0 or not any(line.startswith("e2e_tests-win64: passed") for line in lines):
        fault(f"in Chinese the window's tests did not pass{why_steps_failed(folder)}: {output}")
    for standin, result, told in [
            ("probing", "not run", SHOWN_ANSWER),
            ("ok_cancel", "FAILED", f'the buttons "确定", "取消" (it has the buttons "确定", '
                                    f'"取消", not "确定" alone)')]:
        folder = plant(kit_zip, parent, standins, standin)
        status, output = run_kit(build, folder, ["real-drive"])
        print(output)
        shown = [line for line in details_under(results_of(folder, "kit-results-partial.txt"),
                                                "real-drive")
                 if line.startswith("  win64\\Kelvorn.exe (64-bit): ")]
        step = [line for line in output.split("\n") if line.startswith("real-drive: ")]
        if not step or not step[0].startswith(f"real-drive: {result}") or not shown or \
                told not in shown[0]:
            fault(f"in Chinese, {standin}: real-drive is {step}, the press told {shown}, not "
                  f"{result} with {told!r}")


def on_32_bit_windows(build, kit_zip, parent, *_):
    """On 32-bit Windows run-tests.cmd starts the 32-bit runner, which watches the 32-bit
    programs it presses and runs as their debugger; the 64-bit steps need 64-bit Windows."""
    folder = unpack(kit_zip, parent, "kelvorn kit 32 ")
    status, output = run_kit(build, folder, ["checksums", "real-drive", "planted-dlls",
                                             "unit_tests-win32", "e2e_tests-win64"])
    print(output)
    lines = results_of(folder, "kit-results-partial.txt")
    expect_exact(lines, "System: 32-bit", "width of the system", "the system is 32-bit")
    for step in ("checksums", "planted-dlls", "unit_tests-win32"):
        expect_line(lines, f"{step}: passed", f"passed step {step}")
    if "e2e_tests-win64: not run: needs 64-bit Windows" not in lines:
        fault("on 32-bit Windows the kit did not say the 64-bit window's tests need 64-bit Windows")
    below = details_under(lines, "real-drive")
    if "  Kelvorn.exe (32-bit): " + NOT_ANSWERED + "; showed no message" not in below or \
            "  win64\\Kelvorn.exe (64-bit): not run: needs 64-bit Windows" not in below:
        fault(f"on 32-bit Windows the presses are not told as they were: {below}")
    wanted = ("KIT PASSED: 3 of 17 steps (a partial run); 1 cannot run on 32-bit Windows; real-drive "
              f"not run: {NOT_ANSWERED}")
    if status != 0 or verdict_of(output) != wanted:
        fault(f"on 32-bit Windows the verdict is {verdict_of(output)!r}, exit status {status}, "
              f"not {wanted!r}")


CASES = {"whole": whole_kit, "altered": altered_kit, "winxp": on_windows_xp, "faults": faults_met,
         "highdpi": at_high_dpi, "win32": on_32_bit_windows, "chinese": in_chinese}
# The width of each case's prefix, and so of the system it stands for: 64-bit unless said.
ARCH = {"win32": "win32"}
# The prefix of a case whose screen has more pixels per inch than 96 (wine-session.sh reads it
# off the name's end).
DPI_SUFFIX = {"highdpi": "-144dpi"}


def main():
    case = sys.argv[1]
    build, kit_zip = (os.path.abspath(a) for a in sys.argv[2:4])
    standins = [os.path.abspath(a) for a in sys.argv[4:5]]
    global standins32
    standins32 = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else ""
    if case not in CASES:
        raise SystemExit(f"no case {case}: one of {', '.join(CASES)}")
    if not os.path.exists(kit_zip):
        raise SystemExit(f"{kit_zip} is missing: `make windows-kit` makes it")
    # A part of a case that runs in a thread of its own and stops on an exception has not shown
    # what it was to show: that is a fault, not a pass.
    threading.excepthook = lambda args: fault(
        f"a part of the case stopped on {args.exc_type.__name__}: {args.exc_value}\n" +
        "".join(traceback.format_exception(args.exc_type, args.exc_value, args.exc_traceback)))
    global prefix, language
    prefix = f"prefix-kit-{case}{DPI_SUFFIX.get(case, '')}"
    if case == "chinese":
        language = chinese_locale(build)
    subprocess.run([os.path.join(SOURCE, "cmake", "wine-session.sh"), "fresh", build,
                    ARCH.get(case, "win64"), prefix], check=True, env=dict(os.environ, **language))
    parent = tempfile.mkdtemp(prefix="kelvorn-kit-")
    try:
        CASES[case](build, kit_zip, parent, *standins)
    finally:
        shutil.rmtree(parent, ignore_errors=True)
    for text in faults:
        print("FAULT:", text)
    print("the kit: " + ("all as expected" if not faults else f"{len(faults)} faults"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
