#!/usr/bin/env python3
"""Both shipped programs are what every build of these sources makes: the second build's
(second_build.py: a copy of the tree in a folder of another name and depth, built as if a day
later) are the shipped ones byte for byte.

usage: reproducible.py SECOND_BUILD_DIR PROGRAM32 PROGRAM64
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from program_build import ARCHES, first_difference  # noqa: E402

import second_build  # noqa: E402


def main():
    work, program32, program64 = (os.path.abspath(a) for a in sys.argv[1:4])
    shipped = {"i686": program32, "x86_64": program64}
    faults = 0
    for arch, name in ARCHES:
        reference = open(shipped[arch], "rb").read()
        again = open(second_build.made(work, name), "rb").read()
        for label, data in (("shipped", reference), ("second build", again)):
            same = data == reference
            verdict = "" if same else f"DIFFERS at offset {hex(first_difference(data, reference))}"
            print(f"{name:18} {label:13} {hashlib.sha256(data).hexdigest()} {len(data):6} bytes "
                  f"{verdict}")
            faults += not same
    print("the same programs from the second build" if not faults else f"{faults} programs differ")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
