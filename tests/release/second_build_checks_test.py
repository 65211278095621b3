#!/usr/bin/env python3
"""The checks that compare the second build with the first fail on each kind of difference
they are there for, each naming it: copies of what the second build made, each with one
difference planted, are compared as the checks compare the real one.

- a program whose PE time stamp is a date (a build that stamped its time): reproducible.py
  fails, naming the program and the offset;
- a program that holds its build's folder (a build that kept a path): the same;
- a kit with one test program changed, and one with a file the other lacks: kit_reproducible.py
  fails, naming the entry.

usage: second_build_checks_test.py SECOND_BUILD_DIR PROGRAM32 PROGRAM64 KIT_ZIP SCRATCH
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import second_build  # noqa: E402

faults = []


def doctored(second, scratch, case):
    """A copy of the second build's results to plant a difference in: (its folder, made/)."""
    folder = os.path.join(scratch, case)
    shutil.copytree(second_build.made(second), second_build.made(folder))
    return folder, second_build.made(folder)


def stamped(path):
    data = bytearray(open(path, "rb").read())
    header = struct.unpack_from("<I", data, 0x3C)[0]
    struct.pack_into("<I", data, header + 8, 1767225601)  # 2026-01-01, a second past midnight
    open(path, "wb").write(bytes(data))
    return hex(header + 8)


def with_a_path(path, folder):
    data = bytearray(open(path, "rb").read())
    text = folder.encode() + b"\0"
    # In the last section's padding, where a path string left by a build would lie.
    data[-len(text) - 16:-16] = text
    open(path, "wb").write(bytes(data))


def rezipped(path, change):
    with zipfile.ZipFile(path) as kit:
        entries = [(entry, kit.read(entry)) for entry in kit.infolist()]
    entries = change(entries)
    with zipfile.ZipFile(path + ".new", "w", zipfile.ZIP_DEFLATED) as kit:
        for entry, data in entries:
            kit.writestr(entry, data)
    os.replace(path + ".new", path)


def expect_failure(case, command, said):
    """The check fails, with a line that matches the pattern `said`."""
    done = subprocess.run([sys.executable] + command, capture_output=True, text=True)
    output = done.stdout + done.stderr
    if done.returncode == 0:
        faults.append(f"{case}: the check passed:\n{output}")
    elif not re.search(said, output, re.M):
        faults.append(f"{case}: the check failed without saying {said!r}:\n{output}")
    else:
        print(f"{case}: failed, as it must, saying {said!r}")


def main():
    second, program32, program64, kit_zip, scratch = (os.path.abspath(a) for a in sys.argv[1:6])
    shutil.rmtree(scratch, ignore_errors=True)
    reproducible = [os.path.join(HERE, "reproducible.py")]
    kit_check = [os.path.join(HERE, "..", "kit", "kit_reproducible.py")]
    kit_name = os.path.basename(kit_zip)

    folder, made = doctored(second, scratch, "time-stamp")
    offset = stamped(os.path.join(made, "Kelvorn.exe"))
    expect_failure("a program stamped with its build's time",
                   reproducible + [folder, program32, program64],
                   rf"^Kelvorn\.exe +second build .* DIFFERS at offset {offset}$")

    folder, made = doctored(second, scratch, "path")
    with_a_path(os.path.join(made, "win64", "Kelvorn.exe"), second_build.repository_of(second))
    expect_failure("a program holding its build's folder",
                   reproducible + [folder, program32, program64],
                   r"^win64/Kelvorn\.exe +second build .* DIFFERS at offset 0x")

    folder, made = doctored(second, scratch, "kit-entry")
    rezipped(os.path.join(made, kit_name),
             lambda entries: [(entry, data + b"\0" if entry.filename.endswith("form_tests.exe")
                               else data) for entry, data in entries])
    expect_failure("a kit with one test program changed", kit_check + [folder, kit_zip],
                   r"^DIFFERS: kit/win32/form_tests\.exe at offset 0x")

    folder, made = doctored(second, scratch, "kit-file")
    rezipped(os.path.join(made, kit_name),
             lambda entries: entries + [(zipfile.ZipInfo("kit/win64/extra.dll"), b"MZ")])
    expect_failure("a kit with a file the other lacks", kit_check + [folder, kit_zip],
                   r"^DIFFERS: kit/win64/extra\.dll is only in the copy kit$")

    for fault in faults:
        print("FAULT:", fault)
    if not faults:
        shutil.rmtree(scratch)
    print("each check failed on its difference" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
