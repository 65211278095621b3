#!/usr/bin/env python3
"""The Windows test kit is reproducible like the download: the second build (second_build.py: a
copy of this source tree in a folder of another name and depth, built as if a day later) makes
a kit with the same bytes as the one in dist/.

usage: kit_reproducible.py SECOND_BUILD_DIR KIT_ZIP
"""
import hashlib
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, os.path.join(HERE, "..", "release"))
from program_build import first_difference  # noqa: E402

import second_build  # noqa: E402


def main():
    work, kit_zip = (os.path.abspath(a) for a in sys.argv[1:3])
    copy = second_build.made(work, os.path.basename(kit_zip))
    ours, theirs = open(copy, "rb").read(), open(kit_zip, "rb").read()
    for label, data in (("dist", theirs), ("copy", ours)):
        print(f"{label:5} {hashlib.sha256(data).hexdigest()} {len(data)} bytes")
    if ours == theirs:
        print("the same kit from the second build")
        return 0
    with zipfile.ZipFile(kit_zip) as a, zipfile.ZipFile(copy) as b:
        names_a, names_b = a.namelist(), b.namelist()
        for name in sorted(set(names_a) ^ set(names_b)):
            print(f"DIFFERS: {name} is only in the {'dist' if name in names_a else 'copy'} kit")
        for entry in a.infolist():
            if entry.filename not in names_b:
                continue
            other = b.getinfo(entry.filename)
            x, y = a.read(entry), b.read(other)
            if x != y:
                print(f"DIFFERS: {entry.filename} at offset {hex(first_difference(x, y))}")
            elif entry.date_time != other.date_time or entry.external_attr != other.external_attr:
                print(f"DIFFERS: {entry.filename}'s date or attributes")
        if names_a != names_b and set(names_a) == set(names_b):
            print("DIFFERS: the order of the entries")
    return 1


if __name__ == "__main__":
    sys.exit(main())
