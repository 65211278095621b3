#!/usr/bin/env python3
"""Checks the README and the pages under docs/ the way a reader follows them: every relative
link (and picture) leads to a file that exists, every link to a heading finds that heading, and
every `make TARGET` they name in code is a target of the Makefile. Prints each fault with its
file and line, and exits 1 if there is any.

usage: check_docs.py SOURCE_TREE
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`([^`]+)`")
FENCE = re.compile(r"^\s*```")
# `make` followed by its options and variables, then the target; a bare `make` names none.
MAKE = re.compile(r"(?:^|[\s;&|(])make((?:\s+[^\s;&|)]+)*)")
RULE = re.compile(r"^([A-Za-z0-9_./-]+(?:[ \t]+[A-Za-z0-9_./-]+)*)[ \t]*::?(?!=)")


def pages(source):
    found = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, name) for name in os.listdir(docs)
                        if name.endswith(".md"))
    return [page for page in found if os.path.isfile(page)]


def anchor_of(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, fenced = set(), False
    with open(path, encoding="utf-8") as page:
        for line in page:
            if FENCE.match(line):
                fenced = not fenced
            elif not fenced and line.startswith("#"):
                found.add(anchor_of(line.lstrip("#")))
    return found


def make_targets(source):
    targets = set()
    with open(os.path.join(source, "Makefile"), encoding="utf-8") as makefile:
        for line in makefile:
            match = RULE.match(line)
            if match:
                targets.update(match.group(1).split())
    return targets


# make's options whose value is the next word, and those whose value may be (a number).
VALUED = {"-C", "-f", "-I", "-o", "-W", "--directory", "--file", "--makefile"}
COUNTED = {"-j", "-l", "--jobs", "--load-average"}


def named_targets(code):
    """The targets a piece of code asks make for."""
    for match in MAKE.finditer(code):
        words = match.group(1).split()
        index = 0
        while index < len(words):
            word = words[index]
            index += 1
            if word in VALUED or (word in COUNTED and index < len(words)
                                  and words[index].isdigit()):
                index += 1
            elif not word.startswith("-") and "=" not in word:
                yield word.strip("`'\".,:")
                break


def check_page(page, source, targets):
    faults = []
    where = os.path.relpath(page, source)
    folder = os.path.dirname(page)
    fenced = False
    with open(page, encoding="utf-8") as text:
        lines = text.read().split("\n")
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        codes = [line] if fenced else CODE_SPAN.findall(line)
        for code in codes:
            for target in named_targets(code):
                if target and target not in targets:
                    faults.append(f"{where}:{number}: `make {target}`: the Makefile has no "
                                  f"target {target}")
        if fenced:
            continue
        for link in LINK.findall(line):
            if re.match(r"^[a-z][a-z0-9+.-]*:", link):
                continue  # a web address or mail, not a file of the tree
            path, _, heading = link.partition("#")
            target = os.path.normpath(os.path.join(folder, path)) if path else page
            if not os.path.exists(target):
                faults.append(f"{where}:{number}: ({link}) leads to no file")
            elif heading and target.endswith(".md") and heading not in anchors(target):
                faults.append(f"{where}:{number}: ({link}) finds no heading #{heading} in "
                              f"{os.path.relpath(target, source)}")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = os.path.abspath(sys.argv[1])
    targets = make_targets(source)
    checked = pages(source)
    faults = [fault for page in checked for fault in check_page(page, source, targets)]
    for fault in faults:
        print(fault)
    print(f"{len(checked)} pages: "
          + ("every link leads somewhere and every make target exists" if not faults
             else f"{len(faults)} faults"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
