#!/usr/bin/env python3
"""A test run stopped halfway leaves nothing running, and the run after it finds its displays and
prefixes free.

Each case runs scripts/run_tests.py, the runner that `make test` uses, on a ctest run of its own
in a scratch build folder whose Wine session is made as the real ones are (the template a clone
of this build's, wine-run.sh configured from the same source): a fixture starts the session,
three tests each bring up a prefix of their own on a desktop of their own and start the shipped
program in it, as the window tests do, and a fixture stops the session at the end. Once the three
windows are up, the run is stopped:

- ctrl-c: SIGINT to the runner's process group, as a terminal's Ctrl+C sends it;
- ctrl-c again: the same, and Ctrl+C again and again once the runner says it is ending the run;
- time-out: SIGTERM to the process group, as `timeout` sends it;
- stop-on-failure: a test fails, with ctest's --stop-on-failure, which then skips the fixture
  that would have stopped the session.

Every process of a run carries a mark in its environment (X servers, wineservers, Wine's
services and the programs inherit it), so that what is left of that run, and only of it, is
found. The runner must end within seconds of the stop with nothing of the run left, with the
status and the words each stop calls for, never saying that anything was still running after
its sweep; then a run that goes to its end brings up the same prefixes, their programs come up,
it passes, and it too leaves nothing.

usage: stopped_run_test.py BUILD_DIR PROGRAM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

from run_marks import marked

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SESSION = os.path.join(SOURCE, "cmake", "wine-session.sh")
RUNNER = os.path.join(SOURCE, "scripts", "run_tests.py")
WINDOWS = 3
# How long the windows may take to come up, and the runner to end once stopped ("within
# seconds", with room for a loaded machine).
UP_SECONDS = 120
END_SECONDS = 45

build, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
faults = []


def fault(text):
    print("FAULT:", text, flush=True)
    faults.append(text)


def programs_up(mark):
    return [pid for pid, name in marked(mark) if name.lower() == "kelvorn.exe"]


def make_scratch_build(scratch):
    """A build folder with a win32 build holding only the tests below, and a Wine session state
    whose template is this build's, shared by hard links as every clone shares it."""
    win32 = os.path.join(scratch, "win32")
    template = os.path.join(win32, "wine", "template")
    subprocess.run([SESSION, "clone", build, "win32", template], check=True,
                   stdin=subprocess.DEVNULL)
    shutil.copy(os.path.join(build, "wine", "template", ".kelvorn-ready"), template)
    with open(os.path.join(SOURCE, "cmake", "wine-run.sh.in")) as source:
        runner = source.read()
    for name, value in {"CMAKE_BINARY_DIR": win32, "KELVORN_WINE_ARCH": "win32",
                        "CMAKE_SOURCE_DIR": SOURCE, "KELVORN_WINE_DEFAULT_LOADER": "wine"}.items():
        runner = runner.replace(f"@{name}@", value)
    wine_run = os.path.join(win32, "wine-run.sh")
    with open(wine_run, "w") as out:
        out.write(runner)
    os.chmod(wine_run, 0o755)
    release = os.path.join(scratch, "release")
    # Each window test starts the program on its desktop and holds until released, then says
    # whether the program is still up: it leaves the program running, as the session keeps
    # what its tests leave until the session's stop.
    window = (f'"{wine_run}" "{program}" </dev/null >/dev/null 2>&1 & shown=$!; '
              f'while [ ! -e "{release}" ]; do sleep 0.2; done; '
              'kill -0 $shown || { echo "the program did not stay up"; exit 1; }')
    failing = f'while [ ! -e "{release}.fail" ]; do sleep 0.2; done; echo planted failure; exit 1'
    lines = [
        f'add_test(session.start "{SESSION}" "start" "{win32}" "win32")',
        "set_tests_properties(session.start PROPERTIES FIXTURES_SETUP wine)",
        f'add_test(session.stop "{SESSION}" "stop" "{win32}")',
        "set_tests_properties(session.stop PROPERTIES FIXTURES_CLEANUP wine)",
        f'add_test(fails "bash" "-c" "{escape(failing)}")',
        "set_tests_properties(fails PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)",
    ]
    for number in range(WINDOWS):
        lines += [f'add_test(window.{number} "bash" "-c" "{escape(window)}")',
                  f"set_tests_properties(window.{number} PROPERTIES FIXTURES_REQUIRED wine "
                  "RESOURCE_GROUPS desktop:1 TIMEOUT 300)"]
    with open(os.path.join(win32, "CTestTestfile.cmake"), "w") as out:
        out.write("\n".join(lines) + "\n")
    return release


def escape(command):
    return command.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$")


def start_run(scratch, mark, extra):
    log = open(os.path.join(scratch, f"run-{time.monotonic_ns()}.log"), "w")
    env = dict(os.environ, KELVORN_BUILD_DIR=scratch, KELVORN_RUN_MARK=mark,
               KELVORN_TEST_DESKTOPS=str(WINDOWS), KELVORN_TEST_JOBS=str(WINDOWS + 3))
    env.pop("CTEST_RESOURCE_GROUP_COUNT", None)
    # A process group of its own, as a terminal gives the command it runs.
    return subprocess.Popen([sys.executable, RUNNER, "2"] + extra, env=env, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True), log


def wait_for_windows(run, mark, case):
    deadline = time.monotonic() + UP_SECONDS
    while time.monotonic() < deadline and run.poll() is None:
        if len(programs_up(mark)) == WINDOWS:
            return True
        time.sleep(0.3)
    fault(f"{case}: {len(programs_up(mark))} of {WINDOWS} programs came up"
          + ("" if run.poll() is None else f"; the run ended first, with status {run.returncode}"))
    return False


def show_log(log):
    """Prints what the run wrote, and returns it."""
    log.flush()
    with open(log.name) as text:
        output = text.read()
    print(output)
    return output


def end_of(run, log, mark, case):
    """Waits for the stopped run's end; then nothing of it may be left."""
    try:
        run.wait(timeout=END_SECONDS)
    except subprocess.TimeoutExpired:
        fault(f"{case}: the runner had not ended {END_SECONDS} s after the stop")
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
    output = show_log(log)
    # What ends by itself a moment later was not left running.
    time.sleep(1)
    left = marked(mark)
    if left:
        fault(f"{case}: left running after the run: "
              + ", ".join(f"{name} ({pid})" for pid, name in sorted(left)))
    return output


def stopped_case(scratch, release, case):
    for leftover in (release, release + ".fail"):
        if os.path.exists(leftover):
            os.remove(leftover)
    mark = f"KELVORN_RUN_MARK={uuid.uuid4()}"
    run, log = start_run(scratch, mark.split("=", 1)[1],
                         ["--stop-on-failure"] if case == "stop-on-failure" else [])
    try:
        if not wait_for_windows(run, mark, case):
            return
        print(f"{case}: {WINDOWS} programs up; stopping the run", flush=True)
        if case in ("ctrl-c", "ctrl-c again"):
            os.killpg(run.pid, signal.SIGINT)
        elif case == "time-out":
            os.killpg(run.pid, signal.SIGTERM)
        else:
            open(release + ".fail", "w").close()
            open(release, "w").close()
        stopped = time.monotonic()
        if case == "ctrl-c again":
            ctrl_c_while_it_ends(run, log)
        output = end_of(run, log, mark, case)
        print(f"{case}: the runner ended {time.monotonic() - stopped:.1f} s after the stop, "
              f"status {run.returncode}", flush=True)
        judge_output(case, run.returncode, output)
    finally:
        clean_up(run, mark)


def ctrl_c_while_it_ends(run, log):
    """Once the runner says it is ending the run, Ctrl+C again and again until it has."""
    deadline = time.monotonic() + END_SECONDS
    while time.monotonic() < deadline and run.poll() is None:
        log.flush()
        with open(log.name) as text:
            if "Stopped by SIGINT" in text.read():
                break
        time.sleep(0.1)
    again = 0
    while run.poll() is None and time.monotonic() < deadline:
        try:
            os.killpg(run.pid, signal.SIGINT)
        except ProcessLookupError:
            break
        again += 1
        time.sleep(0.05)
    print(f"ctrl-c again: Ctrl+C {again} times more while the runner ended the run", flush=True)


# What the runner must say after each kind of stop, and the status it must end with (None: any
# but 0); and what it must never say.
STOPPED = {
    "ctrl-c": (["Stopped by SIGINT: ending everything the run started"], 128 + signal.SIGINT),
    "ctrl-c again": (["Stopped by SIGINT: ending everything the run started"],
                     128 + signal.SIGINT),
    "time-out": (["Stopped by SIGTERM: ending everything the run started"], 128 + signal.SIGTERM),
    "stop-on-failure": (["planted failure", "The slowest tests",
                         "Every test's output, passed or not:"], None),
}
NEVER = ["still running after the sweep", "Traceback"]


def judge_output(case, status, output):
    wanted, wanted_status = STOPPED[case]
    if wanted_status is None and status == 0:
        fault(f"{case}: the stopped run ended with status 0")
    elif wanted_status is not None and status != wanted_status:
        fault(f"{case}: the stopped run ended with status {status}, not {wanted_status}")
    for text in wanted:
        if text not in output:
            fault(f"{case}: the runner did not say '{text}'")
    for text in NEVER:
        if text in output:
            fault(f"{case}: the runner said '{text}'")


def whole_run(scratch, release):
    """A run after the stopped ones, to its end: the prefixes and displays are free again."""
    for leftover in (release, release + ".fail"):
        if os.path.exists(leftover):
            os.remove(leftover)
    mark = f"KELVORN_RUN_MARK={uuid.uuid4()}"
    run, log = start_run(scratch, mark.split("=", 1)[1], ["-E", "^fails$"])
    try:
        if wait_for_windows(run, mark, "the run after"):
            open(release, "w").close()
        end_of(run, log, mark, "the run after")
        if run.returncode != 0:
            fault(f"the run after the stopped ones ended with status {run.returncode}, not 0")
    finally:
        clean_up(run, mark)


def clean_up(run, mark):
    """Whatever the case's verdict, nothing of it outlives this test."""
    if run.poll() is None:
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
    for pid, _ in marked(mark):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def main():
    scratch = tempfile.mkdtemp(prefix="stopped-run-", dir=build)
    try:
        release = make_scratch_build(scratch)
        for case in ("ctrl-c", "ctrl-c again", "time-out", "stop-on-failure"):
            stopped_case(scratch, release, case)
        whole_run(scratch, release)
    finally:
        subprocess.run([SESSION, "stop", os.path.join(scratch, "win32")],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)
    if faults:
        print(f"{len(faults)} fault(s)")
        return 1
    print("every stopped run ended with nothing left running, and the run after it passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
