#!/usr/bin/env python3
"""Builds both shipped programs from two copies of this source tree, in folders of different
names and depths, the second as if a day later, and checks that each copy makes the programs
byte for byte as the shipped ones are.

usage: reproducible.py SOURCE_DIR PROGRAM32 PROGRAM64 WORK_DIR
"""
import hashlib
import os
import shutil
import subprocess
import sys

ARCHES = [("i686", "Kelvorn.exe"), ("x86_64", "win64/Kelvorn.exe")]


def source_files(source):
    """The files of the working tree that git would commit: tracked ones and new ones."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    return sorted({name for name in listed.decode().split("\0")
                   if name and os.path.isfile(os.path.join(source, name))})


def copy_tree(source, files, destination):
    for name in files:
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source, name), target)


def build(tree, arch, later):
    """Builds the shipped program of one architecture as the README's program-only build does."""
    binary = os.path.join(tree, "build", arch)
    dist = os.path.join(tree, "dist", arch)
    # A day later, to the compilers and the linker: a date of the build must not reach the program.
    prefix = ["faketime", "-f", "+1d"] if later else []
    log = open(os.path.join(tree, f"build-{arch}.log"), "w")
    for command in (
        ["cmake", "-S", tree, "-B", binary, f"-DCMAKE_TOOLCHAIN_FILE={tree}/cmake/mingw-{arch}.cmake",
         "-DKELVORN_THREAD_MODEL=win32", "-DKELVORN_PROGRAM_ONLY=ON",
         "-DCMAKE_BUILD_TYPE=MinSizeRel", f"-DKELVORN_DIST_DIR={dist}"],
        ["cmake", "--build", binary, "-j", str(len(os.sched_getaffinity(0))), "--target", "Kelvorn"],
    ):
        if subprocess.run(prefix + command, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
            raise SystemExit(f"building in {tree} failed: {log.name}")
    return open(os.path.join(dist, "Kelvorn.exe"), "rb").read()


def first_difference(a, b):
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def main():
    source, program32, program64, work = (os.path.abspath(a) for a in sys.argv[1:5])
    shipped = {"i686": program32, "x86_64": program64}
    shutil.rmtree(work, ignore_errors=True)
    files = source_files(source)
    trees = [os.path.join(work, "a", "src"), os.path.join(work, "another", "deeper", "kelvorn")]
    for tree in trees:
        copy_tree(source, files, tree)

    faults = 0
    for arch, name in ARCHES:
        programs = {"shipped": open(shipped[arch], "rb").read()}
        for index, tree in enumerate(trees):
            programs[os.path.relpath(tree, work)] = build(tree, arch, later=index == 1)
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
