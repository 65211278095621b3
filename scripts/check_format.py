#!/usr/bin/env python3
"""Checks that every C++ file of a source tree matches the tree's .clang-format, as Debian 12's
clang-format (version 14) formats it, and names each file that does not.

usage: check_format.py SOURCE_TREE
"""
import os
import re
import subprocess
import sys

EXTENSIONS = (".cpp", ".h", ".cc", ".hpp", ".c")
# What the build and the tools write inside a tree, and the repository's own store.
SKIPPED = {".git", "build", "dist"}
VERSION = "14."


def cxx_files(tree):
    found = []
    for folder, subfolders, files in os.walk(tree):
        subfolders[:] = sorted(d for d in subfolders
                               if not (folder == tree and d in SKIPPED) and d != ".git")
        found += [os.path.relpath(os.path.join(folder, name), tree)
                  for name in sorted(files) if name.endswith(EXTENSIONS)]
    return found


def main():
    tree = os.path.realpath(sys.argv[1])
    version = subprocess.run(["clang-format", "--version"], capture_output=True,
                             text=True).stdout
    if f"version {VERSION}" not in version:
        sys.exit(f"needs Debian 12's clang-format {VERSION.rstrip('.')}, which the committed "
                 f"format was made with; found: {version.strip() or 'none'}")
    files = cxx_files(tree)
    # --dry-run reports each change it would make, one warning a place, naming the file.
    result = subprocess.run(["clang-format", "--dry-run", "--Werror", "--style=file"] + files,
                            cwd=tree, capture_output=True, text=True)
    differing = sorted({match.group(1) for match in
                        re.finditer(r"^(.+?):\d+:\d+: (?:error|warning):", result.stderr,
                                    re.MULTILINE)})
    if result.returncode != 0 and not differing:
        sys.exit(f"clang-format failed:\n{result.stderr}")
    if differing:
        print(f"{len(differing)} of {len(files)} C++ files do not match .clang-format "
              "(clang-format -i FILE mends one):")
        for name in differing:
            print(f"  {name}")
        sys.exit(1)
    print(f"all {len(files)} C++ files match .clang-format")


if __name__ == "__main__":
    main()
