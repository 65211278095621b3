#!/usr/bin/env python3
"""Runs the tests of every build (host, fuzz, win64, win32) in one ctest run, so that independent
tests of all of them run side by side, then prints the slowest tests with their times.

Each test that shows windows under Wine takes one of the run's desktops (ctest's resource
"desktop"), so that no two share a screen, a prefix or the input; the rest run beside them, up to
the run's number of jobs.

However the run ends (normally, by Ctrl+C, by a time-out's signal, by a failing test with
--stop-on-failure), every process it started ends with it, the Wine sessions' screens,
wineservers and programs and the real-disk guest among them (scripts/contained.py), so that the
next run finds its displays and prefixes free. A run also stops first what a run before it that
was killed outright may have left up in the Wine sessions.

usage: run_tests.py JOBS [CTEST ARGUMENTS...]
  KELVORN_BUILD_DIR      the build folder whose builds' tests run (default: build)
  KELVORN_TEST_JOBS      tests at a time (default: twice JOBS, at least 3, since most of them
                         wait on Wine far more than they compute; and room beside them for the
                         long tests that start first)
  KELVORN_TEST_DESKTOPS  desktops (default: JOBS + 1, at least 2 and at most 6: each desktop
                         costs a prefix of each width: sixteen, on fifteen processors, took
                         the build folder to 3.0 GB, six to 2.7 GB)

ctest keeps every test's output, passed or not, in build/Testing/Temporary/LastTest.log.
"""
import json
import os
import re
import subprocess
import sys
import time

import contained

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get("KELVORN_BUILD_DIR") or os.path.join(ROOT, "build"))
BUILDS = ["host", "fuzz", "win64", "win32"]
SLOWEST = 12
# How much of a failed test's output the run's end repeats.
WHY_LINES = 12
# The long tests that start first and run beside all the rest: the real-disk guest, the second
# build, which yields to every other test, and the whole kit's runs. Without room of their own,
# on two processors they took every place and no window test ran until one of them ended.
LONG_TESTS = 4


# How long the stop of a killed run's leftovers may wait for a Wine session's lock: the template
# being made while the build ran holds it until it is done.
LEFTOVER_STOP_SECONDS = 600


def main():
    # A run that was killed outright (SIGKILL) left its sessions' marks, which would send this
    # run's tests to screens that are gone.
    contained.stop_wine_sessions(BUILD, LEFTOVER_STOP_SECONDS)
    return contained.contain(run, BUILD, lambda text: print(text, flush=True))


def run():
    jobs = max(1, int(sys.argv[1]))
    tests = int(os.environ.get("KELVORN_TEST_JOBS") or max(3, 2 * jobs) + LONG_TESTS)
    desktops = int(os.environ.get("KELVORN_TEST_DESKTOPS") or min(6, max(2, jobs + 1)))
    present = [name for name in BUILDS
               if os.path.exists(os.path.join(BUILD, name, "CTestTestfile.cmake"))]
    resources = os.path.join(BUILD, "resources.json")
    with open(os.path.join(BUILD, "CTestTestfile.cmake"), "w") as listing:
        listing.write("# Made by scripts/run_tests.py: every build's tests in one run, on the\n"
                      "# desktops of resources.json, which ctest reads from here: a ctest of some\n"
                      "# of them in this folder takes the same.\n")
        listing.write(f'set(CTEST_RESOURCE_SPEC_FILE "{resources}")\n')
        listing.write("subdirs(" + " ".join(f'"{name}"' for name in present) + ")\n")
    with open(resources, "w") as out:
        json.dump({"version": {"major": 1, "minor": 0},
                   "local": [{"desktop": [{"id": str(i), "slots": 1} for i in range(desktops)]}]},
                  out)
        out.write("\n")

    print(f"Running the tests of {', '.join(present)}: {tests} at a time, {desktops} desktops",
          flush=True)
    started = time.monotonic()
    command = ["ctest", "--test-dir", BUILD, "-j", str(tests), "--output-on-failure"] + \
        sys.argv[2:]
    done = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace")
    times = []
    finished = re.compile(r"^\[.*?\]\s*\d+/\d+ Test\s+#\d+: (\S+) .*?\s([\d.]+) sec")
    moved = re.compile(r"^\s*(Start\s+\d+:|\d+/\d+ Test\s+#)")
    summary = re.compile(r"^\d+% tests passed")
    failed = {}  # each failed test's output, which ctest prints right after its line
    endings = {}
    output = None
    for line in done.stdout:
        # When each test started and ended, in seconds from the start of the run.
        if moved.match(line):
            line = f"[{time.monotonic() - started:4.0f} s] {line}"
            output = None
        elif summary.match(line):
            output = None
        elif output is not None:
            output.append(line.rstrip("\n"))
        print(line, end="", flush=True)
        match = finished.match(line)
        if match:
            times.append((float(match.group(2)), match.group(1)))
            if "Passed" not in line and "Skipped" not in line:
                output = failed.setdefault(match.group(1), [])
                # How ctest saw it end, where that was not a plain failure: a time-out, or a
                # signal ("Exception: SegFault") after output that may look finished.
                how = re.search(r"\*\*\*(.*?)\s+[\d.]+ sec", line)
                if how and how.group(1).strip() != "Failed":
                    endings[match.group(1)] = how.group(1).strip()
    status = done.wait()
    wall = time.monotonic() - started

    print(f"\nThe slowest tests ({len(times)} ran in {wall:.0f} s of wall time, "
          f"{sum(t for t, _ in times):.0f} s in all):")
    for seconds, name in sorted(times, reverse=True)[:SLOWEST]:
        print(f"  {seconds:8.1f} s  {name}")
    print("Every test's output, passed or not: "
          + os.path.relpath(os.path.join(BUILD, "Testing", "Temporary", "LastTest.log"), ROOT))
    # Last, where a reader of only the run's end (a CI summary, a scrolled terminal) sees it.
    for name, lines in failed.items():
        print(f"Why {name} failed" + (f" (ctest: {endings[name]})" if name in endings else "")
              + ":")
        for line in why_it_failed(lines):
            print(f"  {line}")
    return status


def why_it_failed(lines):
    """The lines of a test's output that say why it failed: each GoogleTest failure with the
    lines that explain it and the cases that failed; for any other test, the faults it named
    ("FAULT: ...", the project's scripts' word) and its last lines."""
    picked = set()
    for index, line in enumerate(lines):
        if line.endswith(": Failure"):
            picked.update(range(index, min(index + 4, len(lines))))
        elif line.startswith("[  FAILED  ]") and line.endswith(")"):
            picked.add(index)
    if picked:
        return [lines[index] for index in sorted(picked)][:WHY_LINES]
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    picked = {index for index, line in enumerate(lines) if line.startswith("FAULT")}
    picked = set(sorted(picked)[:WHY_LINES // 2])
    for index in range(len(lines) - 1, -1, -1):
        if len(picked) >= WHY_LINES:
            break
        picked.add(index)
    return [lines[index] for index in sorted(picked)]


if __name__ == "__main__":
    sys.exit(main())
