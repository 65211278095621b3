#!/usr/bin/env python3
"""Lists the tests each of a build's test programs holds, as GoogleTest lists them, for the
Windows test kit (kit/<width>/tests.list): the kit's runner then knows how many tests each program
must run, and fails a step that runs fewer. Each program runs with --gtest_list_tests under Wine,
in a prefix of its own made from the build's template (no screen is needed), which is removed
afterwards with its wineserver.

KELVORN_LISTING_BUILD names another build folder whose templates to clone instead, for a copy
of the tree built apart (the kit's reproducibility test), which has none of its own.

usage: list_tests.py BUILD_DIR ARCH LOADER OUTPUT NAME=PROGRAM...
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "..", "..", "cmake", "wine-session.sh")


def names_in(listing):
    """The full names in GoogleTest's listing: "Suite." lines, each followed by its tests
    indented, a parameter's value after "  #"."""
    names, suite = [], ""
    for line in listing.replace("\r", "").split("\n"):
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split(".")[0] if "." in line else ""
            continue
        name = line.strip().split("  #")[0].strip()
        if suite and name:
            names.append(f"{suite}.{name}")
    return names


def main():
    build, arch, loader, output = sys.argv[1:5]
    programs = [argument.split("=", 1) for argument in sys.argv[5:]]
    source_build = os.environ.get("KELVORN_LISTING_BUILD")
    template_build = os.path.join(source_build, arch) if source_build else build
    work = tempfile.mkdtemp(prefix="kelvorn-listing-", dir=build)
    prefix = os.path.join(work, "prefix")
    try:
        subprocess.run([SESSION, "clone", template_build, arch, prefix], check=True,
                       stdin=subprocess.DEVNULL)
        environment = {key: value for key, value in os.environ.items()
                       if key != "DISPLAY" and not key.startswith("GTEST_")}
        environment.update(WINEPREFIX=prefix, WINEDEBUG="-all",
                           WINEDLLOVERRIDES="mscoree,mshtml=", LANG=os.environ.get("LANG", "C.UTF-8"))
        # All at once: each start of a program in the prefix waits seconds for Wine's services,
        # which programs started together share.
        def listing(program):
            return subprocess.run([loader, program, "--gtest_list_tests"], env=environment,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        with concurrent.futures.ThreadPoolExecutor(len(programs)) as pool:
            done_all = list(pool.map(listing, [program for _, program in programs]))
        lines = []
        for (name, program), done in zip(programs, done_all):
            names = names_in(done.stdout.decode("utf-8", "replace"))
            if done.returncode != 0 or not names:
                raise SystemExit(f"{program} listed no tests (status {done.returncode}): "
                                 f"{done.stderr.decode('utf-8', 'replace')}")
            lines += [f"{name}\t{test}" for test in names]
        with open(output, "w", encoding="utf-8", newline="\n") as out:
            out.write("\n".join(lines) + "\n")
        print(f"{output}: {len(lines)} tests of {len(programs)} programs")
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=prefix),
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
