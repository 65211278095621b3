#!/usr/bin/env python3
"""scripts/run_tests.py ends its output with why each failed test failed, so that a reader of
only the run's last lines (a CI summary) learns it: each GoogleTest failure with the lines that
explain it, and of any other test the faults it named and its last lines, with how ctest saw it
end where that was not a plain failure (a signal, a time-out), and nothing of a test that passed
or was skipped. ctest is a stand-in here that prints a run as ctest prints one with
--output-on-failure.

usage: run_tests_failures_test.py SCRATCH
"""
import os
import shutil
import subprocess
import sys

from ctest_stand_in import make_stand_in

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts", "run_tests.py")
scratch = os.path.abspath(sys.argv[1])

# A passed and a skipped test, a GoogleTest program that failed and then ended by a signal, then
# a failed script of many lines.
RUN = r"""Test project /build
    Start 1: win64.e2e_tests
    Start 2: win32.second_build
    Start 3: host.unit_tests
    Start 4: win32.e2e_tests.two_monitors_above
1/4 Test #3: host.unit_tests ..................   Passed    0.10 sec
2/4 Test #4: win32.e2e_tests.two_monitors_above ...***Skipped   0.20 sec
needs Xorg's dummy driver
3/4 Test #1: win64.e2e_tests ..................***Exception: SegFault  4.02 sec
Running main() from gtest_main.cc
[ RUN      ] PressTaken.IsToldOnlyOnceTheBoxThePressPutUpIsMade
message_test.cpp:86: Failure
Expected: (dialog) != (nullptr), actual: NULL vs (nullptr)
press 3 was told taken before its box was made
[  FAILED  ] PressTaken.IsToldOnlyOnceTheBoxThePressPutUpIsMade (812 ms)
[ RUN      ] Window.HoldsOneFocusedBoldCheckVmButton
[       OK ] Window.HoldsOneFocusedBoldCheckVmButton (90 ms)
[==========] 2 tests ran.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] PressTaken.IsToldOnlyOnceTheBoxThePressPutUpIsMade

 1 FAILED TEST
4/4 Test #2: win32.second_build ...............***Failed  120.00 sec
FAULT: the kit's own case found a fault
""" + "".join(f"building step {n}\n" for n in range(30)) + """the second build differs: Kelvorn.exe

50% tests passed, 2 tests failed out of 4

The following tests FAILED:
	  1 - win64.e2e_tests (SEGFAULT)
	  2 - win32.second_build (Failed)
"""

# The run's end, after the slowest tests: every line here, in this order, and nothing after.
EXPECTED_END = [
    "Why win64.e2e_tests failed (ctest: Exception: SegFault):",
    "  message_test.cpp:86: Failure",
    "  Expected: (dialog) != (nullptr), actual: NULL vs (nullptr)",
    "  press 3 was told taken before its box was made",
    "  [  FAILED  ] PressTaken.IsToldOnlyOnceTheBoxThePressPutUpIsMade (812 ms)",
    "Why win32.second_build failed:",
    "  FAULT: the kit's own case found a fault",
] + [f"  building step {n}" for n in range(20, 30)] + [
    "  the second build differs: Kelvorn.exe",
]

STAND_IN = """#!/usr/bin/env python3
import sys
sys.stdout.write(open(sys.argv[0] + ".run").read())
sys.exit(8)
"""


def main():
    _, env = make_stand_in(scratch, STAND_IN, RUN)
    done = subprocess.run([sys.executable, RUNNER, "2"], env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    lines = done.stdout.splitlines()
    faults = []
    if done.returncode != 8:
        faults.append(f"run_tests.py ended with {done.returncode}, not ctest's 8")
    end = lines[-len(EXPECTED_END):]
    if end != EXPECTED_END:
        faults.append("the run did not end with why each test failed:\n" + "\n".join(end))
    # `make bench-tests` and the front door read ctest's summary as ctest wrote it.
    if "50% tests passed, 2 tests failed out of 4" not in lines:
        faults.append("ctest's summary line was not passed on as ctest printed it")
    for name in ("host.unit_tests", "win32.e2e_tests.two_monitors_above"):
        if any(name in line for line in lines if line.startswith("Why")):
            faults.append(f"{name}, which did not fail, was said to have failed")
    for fault in faults:
        print("FAULT:", fault)
    if faults:
        print(done.stdout, done.stderr)
    else:
        print("the run ends with why each failed test failed")
        shutil.rmtree(scratch)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
