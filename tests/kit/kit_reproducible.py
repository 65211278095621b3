#!/usr/bin/env python3
"""The Windows test kit is reproducible like the download: a copy of this source tree, in a
folder of another name and depth and built as if a day later, makes a kit with the same bytes as
the one in dist/.

usage: kit_reproducible.py SOURCE_DIR KIT_ZIP WORK_DIR
"""
import calendar
import hashlib
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from program_build import copy_files, first_difference, source_files  # noqa: E402

# What goes into a kit, in each width's build: the test programs and the list of their tests, the
# probe, the planted DLL, the shipped program and the runner; in the 32-bit one, the kit itself.
KIT_TARGETS = ["unit_tests", "disk_check_tests", "real_drive_tests", "show_message_tests",
               "form_tests", "program_resources_tests", "e2e_tests", "kelvorn_probe",
               "kelvorn_planted_dll", "kelvorn_program", "kelvorn_kit_runner",
               "kelvorn_kit_tests_listing"]


def run(command, tree, log, environment=None):
    # As if a day later, so that a date of the build that reached the kit would show.
    done = subprocess.run(["faketime", "-f", "+1d"] + command, cwd=tree, stdout=log,
                          stderr=subprocess.STDOUT, env=environment)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed in {tree}: see {log.name}")


def main():
    source, kit_zip, work = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, "another", "deeper", "kelvorn")
    copy_files(source, source_files(source), tree)
    jobs = str(len(os.sched_getaffinity(0)))
    # The copy lists its programs' tests in prefixes cloned from this tree's Wine templates: it
    # has none of its own, and the list does not depend on the prefix.
    listing = dict(os.environ, KELVORN_LISTING_BUILD=os.path.join(source, "build"))
    with open(os.path.join(work, "build.log"), "w") as log:
        for preset in ("win64", "win32"):
            run(["cmake", "--preset", preset], tree, log)
            run(["cmake", "--build", "--preset", preset, "-j", jobs, "--target"] + KIT_TARGETS,
                tree, log, listing)
        # The kit's entries are dated by the commit, which the copy, without git, does not know:
        # they take the date of the kit it is compared with.
        with zipfile.ZipFile(kit_zip) as kit:
            dated = calendar.timegm(kit.infolist()[0].date_time + (0, 0, 0))
        run(["cmake", "--build", "--preset", "win32", "--target", "windows-kit"], tree, log,
            dict(os.environ, SOURCE_DATE_EPOCH=str(dated)))
    copy = os.path.join(tree, "dist", os.path.basename(kit_zip))
    ours, theirs = open(copy, "rb").read(), open(kit_zip, "rb").read()
    for label, data in (("dist", theirs), ("copy", ours)):
        print(f"{label:5} {hashlib.sha256(data).hexdigest()} {len(data)} bytes")
    if ours != theirs:
        with zipfile.ZipFile(kit_zip) as a, zipfile.ZipFile(copy) as b:
            for entry in a.infolist():
                x, y = a.read(entry.filename), b.read(entry.filename)
                if x != y:
                    print(f"DIFFERS: {entry.filename} at offset {hex(first_difference(x, y))}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("the same kit from the copy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
