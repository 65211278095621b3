#!/usr/bin/env python3
"""The Windows test kit as a maintainer meets it, under Wine: unpacked into a fresh folder outside
the build tree whose path holds spaces and Chinese characters, run-tests.cmd is run by Wine's
cmd.exe in a fresh 64-bit prefix, where both widths run.

- The whole kit: KIT PASSED, exit status 0, and kit-results.txt in the kit's folder in UTF-8 with
  a byte order mark and CR LF, naming the system, every step and its result, the checks left
  out, the verdict, and at its end where it lies.
- The kit with one byte of the 32-bit program's window caption altered after the build: KIT
  FAILED, naming the checksums and the window's tests, exit status not 0.
- Wine reporting Windows XP: the test programs are reported as unable to start there, the steps
  that can run do.

Each case runs alone in a kit and a prefix of its own, so that the cases run side by side.

usage: kit_test.py whole|altered|winxp BUILD_DIR KIT_ZIP
"""
import os
import shutil
import subprocess
import sys
import tempfile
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

faults = []
prefix = "prefix-kit"  # the prefix of the case that runs, made fresh for it


def fault(text):
    print("FAULT:", text)
    faults.append(text)


def unpack(kit_zip, parent):
    folder = tempfile.mkdtemp(prefix="kelvorn kit 测试 ", dir=parent)
    with zipfile.ZipFile(kit_zip) as kit:
        kit.extractall(folder)
    return folder


def run_kit(build, folder, steps, version=None):
    """run-tests.cmd as Wine's cmd.exe runs it in the kit's folder: (exit status, output)."""
    environment = dict(os.environ, KELVORN_WINE_PREFIX=prefix, KELVORN_KIT_NO_PAUSE="1",
                       WINEDLLOVERRIDES=f"mscoree,mshtml=;{PLANTED}=n,b")
    if version:
        environment["KELVORN_WINE_VERSION"] = version
    done = subprocess.run([os.path.join(build, "wine-run.sh"), "cmd", "/c", "run-tests.cmd"] + steps,
                          cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=3600)
    output = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    return done.returncode, output


def results_of(folder):
    path = os.path.join(folder, "kit-results.txt")
    if not os.path.exists(path):
        fault(f"no kit-results.txt in {folder}")
        return []
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fault("kit-results.txt has no byte order mark")
    body = data[3:]
    if body.replace(b"\r\n", b"").count(b"\n") or body.replace(b"\r\n", b"").count(b"\r"):
        fault("kit-results.txt has a line end other than CR LF")
    if not body.endswith(b"\r\n"):
        fault("kit-results.txt does not end its last line")
    return body.decode("utf-8").split("\r\n")[:-1]


def windows_path(folder):
    return "Z:" + folder.replace("/", "\\") + "\\"


def expect_line(lines, start, what):
    found = [line for line in lines if line.startswith(start)]
    if not found:
        fault(f"the results name no {what} (no line starting {start!r})")
    return found[0] if found else ""


def whole_kit(build, kit_zip, parent):
    folder = unpack(kit_zip, parent)
    status, output = run_kit(build, folder, [])
    print(output)
    shown = [line for line in output.split("\n") if line]
    if status != 0:
        fault(f"the kit ended with exit status {status}, not 0")
    if len(shown) < 2 or shown[-2] != "KIT PASSED":
        fault(f"the kit's verdict is {shown[-2] if len(shown) > 1 else 'missing'!r}, not KIT PASSED")
    where = windows_path(folder) + "kit-results.txt"
    if not shown or shown[-1] != f"These results: {where}":
        fault(f"the kit's last line is {shown[-1] if shown else ''!r}, not where the results lie")
    lines = results_of(folder)
    expect_line(lines, "Windows: Windows ", "Windows version and build")
    if expect_line(lines, "System: ", "width of the system") != "System: 64-bit":
        fault("the results do not say the system is 64-bit")
    if expect_line(lines, "Screen: ", "pixels per inch") != "Screen: 96 pixels per inch":
        fault("the results do not say the screen has 96 pixels per inch")
    expect_line(lines, "ANSI code page: ", "ANSI code page")
    if expect_line(lines, "Administrator: ", "rights") != "Administrator: yes":
        fault("the results do not say it ran as administrator (as it does under Wine)")
    for step in STEPS:
        expect_line(lines, f"{step}: passed", f"passed step {step}")
    if not any(line.startswith("Left out here") for line in lines):
        fault("the results do not say which checks they leave out")
    if "e2e_tests-win32: HighDpi: not run: needs 120 or 144 dpi" not in lines:
        fault("the results do not say that the high-resolution checks did not run at 96 dpi")
    if "KIT PASSED" not in lines or lines[-1] != f"These results: {where}":
        fault("the results do not end with the verdict and where they lie")
    return folder


def altered_kit(build, kit_zip, parent):
    """The kit with one byte of the 32-bit program's window caption changed after the build."""
    folder = tempfile.mkdtemp(prefix="kelvorn kit 改 ", dir=parent)
    with zipfile.ZipFile(kit_zip) as kit:
        kit.extractall(folder)
    program = os.path.join(folder, "Kelvorn.exe")
    data = open(program, "rb").read()
    caption = b"Caption = ' Kelvorn 2010-04-01'"
    if data.count(caption) != 1:
        fault("the 32-bit program does not hold its form description's caption once")
        return
    open(program, "wb").write(data.replace(caption, caption.replace(b"01'", b"02'")))
    status, output = run_kit(build, folder, ["checksums", "real-drive", "e2e_tests-win32"])
    print(output)
    shown = [line for line in output.split("\n") if line]
    verdict = shown[-2] if len(shown) > 1 else ""
    if status == 0:
        fault("the altered kit ended with exit status 0")
    if verdict != "KIT FAILED: checksums, e2e_tests-win32":
        fault(f"the altered kit's verdict is {verdict!r}, not KIT FAILED naming the checksums "
              "and the window's tests")
    lines = results_of(folder)
    if "checksums: FAILED: not as the kit was built: Kelvorn.exe (of 22)" not in lines:
        fault("the altered kit's results do not name Kelvorn.exe as altered")
    if not any("FAILED Window.OpensWithItsCaptionPlaceAndSizeInAFixedDialogFrame" in line
               for line in lines):
        fault("the altered kit's results do not name the window test that saw the caption")
    if not faults:
        print("the altered kit failed, naming what failed, as it must")


def on_windows_xp(build, kit_zip, parent):
    folder = unpack(kit_zip, parent)
    status, output = run_kit(build, folder, ["real-drive", "unit_tests"], version="winxp")
    print(output)
    lines = output.split("\n")
    if not any(line.startswith("Windows: Windows 5.1 ") for line in lines):
        fault("with Wine reporting Windows XP, the kit did not say it ran on Windows XP")
    for width in ("win32", "win64"):
        if f"unit_tests-{width}: not run: cannot start on Windows XP: its threading runtime needs " \
           "GetTickCount64, which came with Windows Vista" not in lines:
            fault(f"on Windows XP the kit did not say unit_tests-{width} cannot start there")
    if not any(line.startswith("real-drive: passed") for line in lines):
        fault("on Windows XP the kit did not run what can run there")
    if status != 0:
        fault(f"on Windows XP the kit ended with exit status {status}")


CASES = {"whole": whole_kit, "altered": altered_kit, "winxp": on_windows_xp}


def main():
    case = sys.argv[1]
    build, kit_zip = (os.path.abspath(a) for a in sys.argv[2:4])
    if case not in CASES:
        raise SystemExit(f"no case {case}: one of {', '.join(CASES)}")
    if not os.path.exists(kit_zip):
        raise SystemExit(f"{kit_zip} is missing: `make windows-kit` makes it")
    global prefix
    prefix = f"prefix-kit-{case}"
    subprocess.run([os.path.join(SOURCE, "cmake", "wine-session.sh"), "fresh", build, "win64",
                    prefix], check=True)
    parent = tempfile.mkdtemp(prefix="kelvorn-kit-")
    try:
        CASES[case](build, kit_zip, parent)
    finally:
        shutil.rmtree(parent, ignore_errors=True)
    for text in faults:
        print("FAULT:", text)
    print("the kit: " + ("all as expected" if not faults else f"{len(faults)} faults"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
