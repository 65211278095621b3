#!/usr/bin/env python3
"""scripts/run_tests.py gives ctest the pace docs/testing.md promises for each JOBS: twice as
many tests at a time (at least 3) with four places more for the long tests that start first,
and one desktop more than JOBS (at least 2, at most 6); KELVORN_TEST_JOBS and
KELVORN_TEST_DESKTOPS set them apart. What it says it runs at, and what ctest is really given
(its -j and its resource file), are both held, for a table of cases. ctest is a stand-in here
that records what it was given.

usage: run_tests_pace_test.py SCRATCH
"""
import json
import os
import shutil
import subprocess
import sys

from ctest_stand_in import make_stand_in

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts", "run_tests.py")
scratch = os.path.abspath(sys.argv[1])

# JOBS, the two settings (None: unset), then the tests at a time and the desktops it must take.
CASES = [
    ("1", None, None, 7, 2),
    ("2", None, None, 8, 3),
    ("3", None, None, 10, 4),
    ("5", None, None, 14, 6),
    ("15", None, None, 34, 6),
    ("2", "5", "1", 5, 1),
]

# The resource file is the one the test listing in the folder ctest is given names.
STAND_IN = """#!/usr/bin/env python3
import json, os, re, sys
arguments = sys.argv[1:]
listing = open(os.path.join(arguments[arguments.index("--test-dir") + 1], "CTestTestfile.cmake"))
resources = re.search(r'set\\(CTEST_RESOURCE_SPEC_FILE "([^"]*)"\\)', listing.read()).group(1)
with open(sys.argv[0] + ".json", "w") as out:
    json.dump({"arguments": arguments, "resources": json.load(open(resources))}, out)
print("100% tests passed, 0 tests failed out of 0")
"""


def main():
    ctest, base = make_stand_in(scratch, STAND_IN)
    faults = []
    for jobs, tests_setting, desktops_setting, tests, desktops in CASES:
        env = {name: value for name, value in base.items()
               if name not in ("KELVORN_TEST_JOBS", "KELVORN_TEST_DESKTOPS")}
        if tests_setting:
            env["KELVORN_TEST_JOBS"] = tests_setting
        if desktops_setting:
            env["KELVORN_TEST_DESKTOPS"] = desktops_setting
        case = (f"JOBS={jobs}" + (f" KELVORN_TEST_JOBS={tests_setting}" if tests_setting else "")
                + (f" KELVORN_TEST_DESKTOPS={desktops_setting}" if desktops_setting else ""))
        done = subprocess.run([sys.executable, RUNNER, jobs], env=env, capture_output=True,
                              text=True, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            faults.append(f"{case}: run_tests.py ended with {done.returncode}: {done.stdout}"
                          f"{done.stderr}")
            continue
        given = json.load(open(ctest + ".json"))
        os.remove(ctest + ".json")
        arguments = given["arguments"]
        at_once = int(arguments[arguments.index("-j") + 1])
        slots = given["resources"]["local"][0]["desktop"]
        said = f"{tests} at a time, {desktops} desktops"
        if at_once != tests or len(slots) != desktops:
            faults.append(f"{case}: ctest was given -j {at_once} and {len(slots)} desktops, not "
                          f"{tests} and {desktops}")
        elif said not in done.stdout:
            faults.append(f"{case}: run_tests.py did not say '{said}': {done.stdout}")
        else:
            print(f"{case}: {said}, as ctest was given")
    for fault in faults:
        print("FAULT:", fault)
    if not faults:
        shutil.rmtree(scratch)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
