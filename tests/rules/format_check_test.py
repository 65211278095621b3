#!/usr/bin/env python3
"""The format check fails on a copy of the tree with one file out of format, and names that file
and no other.

usage: format_check_test.py SOURCE_TREE SCRATCH
"""
import os
import shutil
import subprocess
import sys

source, scratch = sys.argv[1], sys.argv[2]
check = os.path.join(source, "scripts", "check_format.py")
broken = os.path.join("check", "disk_text.cpp")

shutil.rmtree(scratch, ignore_errors=True)
shutil.copytree(source, scratch, ignore=shutil.ignore_patterns(".git", "build", "dist"))
path = os.path.join(scratch, broken)
with open(path) as file:
    text = file.read()
# The first indented line, indented by five spaces instead of two.
lines = text.split("\n")
first = next(i for i, line in enumerate(lines) if line.startswith("  ") and line.strip())
lines[first] = "     " + lines[first].lstrip()
with open(path, "w") as file:
    file.write("\n".join(lines))

result = subprocess.run([sys.executable, check, scratch], capture_output=True, text=True)
print(result.stdout + result.stderr)
named = [line.strip() for line in result.stdout.splitlines() if line.startswith("  ")]
if result.returncode == 0:
    sys.exit("FAULT: the check passed a tree with a file out of format")
if named != [broken]:
    sys.exit(f"FAULT: the check named {named}, not just {broken}")
shutil.rmtree(scratch)
print(f"the check refused the copy and named {broken} alone")
