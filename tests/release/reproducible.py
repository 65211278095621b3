#!/usr/bin/env python3
"""Builds both shipped programs from two copies of this source tree, in folders of different
names and depths, the second as if a day later, and checks that each copy makes the programs
byte for byte as the shipped ones are.

usage: reproducible.py SOURCE_DIR PROGRAM32 PROGRAM64 WORK_DIR
"""
import hashlib
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from program_build import (ARCHES, build_program, copy_files,  # noqa: E402
                           first_difference, source_files)


def main():
    source, program32, program64, work = (os.path.abspath(a) for a in sys.argv[1:5])
    shipped = {"i686": program32, "x86_64": program64}
    shutil.rmtree(work, ignore_errors=True)
    files = source_files(source)
    trees = [os.path.join(work, "a", "src"), os.path.join(work, "another", "deeper", "kelvorn")]
    for tree in trees:
        copy_files(source, files, tree)

    faults = 0
    for arch, name in ARCHES:
        programs = {"shipped": open(shipped[arch], "rb").read()}
        for index, tree in enumerate(trees):
            programs[os.path.relpath(tree, work)] = build_program(tree, arch, tree,
                                                                  later=index == 1)
        reference = programs["shipped"]
        for label, data in programs.items():
            same = data == reference
            verdict = "" if same else f"DIFFERS at offset {hex(first_difference(data, reference))}"
            print(f"{name:18} {label:24} {hashlib.sha256(data).hexdigest()} {len(data):6} bytes {verdict}")
            faults += not same
    shutil.rmtree(work, ignore_errors=True)
    print("the same program from every tree" if not faults else f"{faults} programs differ")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
