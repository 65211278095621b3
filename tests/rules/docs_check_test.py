#!/usr/bin/env python3
"""The check of the README's and docs/' links and make targets passes the tree as it is, and
refuses a copy with each kind of broken reference planted in it, naming the page and line, with
the status of a fault (1), which a usage error's (2) is not.

usage: docs_check_test.py SOURCE_TREE SCRATCH
"""
import os
import shutil
import subprocess
import sys

source, scratch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
check = os.path.join(source, "scripts", "check_docs.py")

# Each case: the page, the line appended to it, and what the check must say of that line.
CASES = [
    ("README.md", "See [the kit](docs/windows-kit.mdx).", "leads to no file"),
    ("README.md", "![gone](docs/no-such-picture.png)", "leads to no file"),
    ("docs/testing.md", "Back to [the door](../READ.md).", "leads to no file"),
    ("README.md", "Its [steps](docs/windows-kit.md#no-such-heading).", "finds no heading"),
    ("docs/layout.md", "Below, [there](#nowhere-on-this-page).", "finds no heading"),
    ("README.md", "Run `make tset` first.", "`make tset`"),
    ("docs/testing.md", "Or `make -j 4 tset`, two at a time.", "`make tset`"),
    ("docs/release.md", "```sh\nmake JOBS=2 -k relaese\n```", "`make relaese`"),
]
# What must pass: a web address, a link into a heading that exists, options and variables
# before the target, and the word make in prose.
SOUND = ("Read [the web](https://example.org/x.md), [its door](#two-commands-and-more), "
         "`make -j 4 JOBS=2 test`, `make -j test`, and make the most of it.\n\n## Two commands and more\n")


def fresh_copy():
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    shutil.copy(os.path.join(source, "README.md"), scratch)
    shutil.copy(os.path.join(source, "Makefile"), scratch)
    shutil.copytree(os.path.join(source, "docs"), os.path.join(scratch, "docs"))


def append(page, text):
    """Appends text to the page; returns the number of the line it starts on."""
    path = os.path.join(scratch, page)
    with open(path, "a", encoding="utf-8") as file:
        file.write("\n" + text + "\n")
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    first = text.split("\n")[0]
    return max(number for number, line in enumerate(lines, 1) if line == first)


def run():
    result = subprocess.run([sys.executable, check, scratch], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


faults = []
fresh_copy()
append("README.md", SOUND)
status, output = run()
if status != 0:
    faults.append(f"the tree with sound references planted was refused:\n{output}")

for page, text, said in CASES:
    fresh_copy()
    line = append(page, text)
    if "```" in text:
        line += 1
    status, output = run()
    named = [fault for fault in output.splitlines() if fault.startswith(f"{page}:{line}:")]
    if status == 0:
        faults.append(f"{page} with {text!r} passed the check")
    elif status != 1:
        faults.append(f"{page} with {text!r}: the check ended with status {status}, not a "
                      f"fault's 1:\n{output}")
    elif len(named) != 1 or said not in named[0]:
        faults.append(f"{page} with {text!r}: the check did not say '{page}:{line}: ...{said}'"
                      f" once; it said:\n{output}")
    else:
        print(f"refused, as it should be: {named[0]}")

# Called without the tree, it says how it is used, with the status of a usage error.
usage = subprocess.run([sys.executable, check], capture_output=True, text=True)
if usage.returncode != 2 or "usage:" not in usage.stderr:
    faults.append(f"called without the tree, the check ended with status {usage.returncode}, "
                  f"not 2 with its usage:\n{usage.stdout}{usage.stderr}")

for fault in faults:
    print("FAULT:", fault)
if not faults:
    shutil.rmtree(scratch)
sys.exit(1 if faults else 0)
