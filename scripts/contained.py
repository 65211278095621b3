#!/usr/bin/env python3
"""Runs a command so that every process it starts ends with it, however the run ends: normally,
stopped by Ctrl+C, by a time-out's SIGTERM or SIGHUP, or by a test that failed with ctest's
--stop-on-failure.

The Wine sessions start their X servers, wineservers and Wine's services in sessions of their
own, so that they outlive the test that asked for them: neither the terminal's Ctrl+C nor the
end of ctest reaches them, and their parents end long before they do. This process therefore
becomes a child subreaper (Linux's PR_SET_CHILD_SUBREAPER): whatever its command starts stays
below it, even once its parent has gone. At the end every process still below this one is ended,
first asked (SIGTERM), then made to (SIGKILL), and the Wine sessions of the build folder are
stopped by their own stop, which removes the marks that say a prefix is up, so that the next run
brings its prefixes up anew.

usage: contained.py COMMAND [ARGUMENT...]
  exits with the command's status, or 128 + the signal that stopped the run
  KELVORN_BUILD_DIR   the build folder whose Wine sessions the end stops (default: build)
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SESSION = os.path.join(ROOT, "cmake", "wine-session.sh")
PR_SET_CHILD_SUBREAPER = 36
# How long what is asked to end may take before it is made to, and how long each Wine session's
# own stop may take (it waits for the session's lock, which a prefix being made holds).
GRACE_SECONDS = 5
# How long what a run that ended by itself stopped (its Wine sessions) may take to end before it
# counts as left running.
SETTLE_SECONDS = 3
SESSION_STOP_SECONDS = 20


class Stopped(Exception):
    def __init__(self, number):
        super().__init__(f"signal {number}")
        self.number = number


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def descendants():
    """The processes below this one: its children, theirs, and so on."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command's name, in parentheses, may hold spaces and parentheses itself.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, waiting = [], [os.getpid()]
    while waiting:
        for child in children.get(waiting.pop(), []):
            found.append(child)
            waiting.append(child)
    return found


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def reap():
    """Collects the ended processes that became this one's: a zombie still counts as below it."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def signal_all(pids, number):
    for pid in pids:
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


def stop_wine_sessions(build_root, seconds=SESSION_STOP_SECONDS):
    """Each Wine session of the build folder stopped by its own stop, which may wait for the
    session's lock for up to `seconds`. A stop that waits longer is ended whole (it and the
    flock it waits in), so that it cannot take the lock later and stop a session in use."""
    for name in ("win32", "win64"):
        build = os.path.join(build_root, name)
        if not os.path.isdir(os.path.join(build, "wine")):
            continue
        stop = subprocess.Popen([SESSION, "stop", build], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            stop.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            # What holds the lock is ended by the sweep; the stop after it finds the lock free.
            os.killpg(stop.pid, signal.SIGKILL)
            stop.wait()


def wait_for_the_end(seconds):
    """Waits up to `seconds` for every process below this one to end by itself; True if they did."""
    deadline = time.monotonic() + seconds
    while True:
        reap()
        if not descendants():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)


def sweep(build_root, say=print, settle=0):
    """Ends every process below this one, then stops the Wine sessions of the build folder, whose
    marks would otherwise send the next run to screens that are gone. Returns the names of what
    was still running once `settle` seconds had passed: a Wine session stopped by its own stop
    takes a moment to end."""
    wait_for_the_end(settle)
    left = [name_of(pid) for pid in descendants()]
    # Asked first: a wineserver writes its prefix's registry out as it ends. What is asked to end
    # goes at once, rather than by the sessions' own stop, which waits for their lock while a
    # prefix is being made.
    for attempt in range(3):
        signal_all(descendants(), signal.SIGTERM)
        if not wait_for_the_end(GRACE_SECONDS):
            signal_all(descendants(), signal.SIGKILL)
            wait_for_the_end(1)
        stop_wine_sessions(build_root)
        if wait_for_the_end(0):
            break
    if descendants():
        say("contained.py: still running after the sweep: "
            + ", ".join(sorted(name_of(pid) for pid in descendants())))
    return left


# The signals that stop a run.
STOPS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def on_signal(number, frame):
    # The first stop is the one: another that comes before the sweep begins (Ctrl+C pressed
    # twice) must not raise again wherever the first has got to.
    for stop in STOPS:
        signal.signal(stop, signal.SIG_IGN)
    raise Stopped(number)


def contain(run, build_root, say=print, on_stop=None):
    """Calls run() as a subreaper and sweeps after it, however it ends. Stopped by a signal, it
    first calls on_stop(signal), if given, for what should end in its own way. Returns run()'s
    result, or 128 + the signal that stopped it; from the sweep on, SIGINT, SIGTERM and SIGHUP
    are ignored, so the caller should end once it returns."""
    become_subreaper()
    for number in STOPS:
        signal.signal(number, on_signal)
    status = None
    ended_by_itself = False
    try:
        status = run()
        ended_by_itself = True
    except Stopped as stopped:
        status = 128 + stopped.number
        say(f"\nStopped by {signal.Signals(stopped.number).name}: ending everything the run started")
    finally:
        # Ctrl+C again while the sweep runs must not cut it short, nor once it is done: the
        # caller only ends after it, and would end with a traceback instead.
        for number in STOPS:
            signal.signal(number, signal.SIG_IGN)
        if not ended_by_itself and on_stop:
            on_stop(status - 128)
        left = sweep(build_root, say, settle=SETTLE_SECONDS if ended_by_itself else 0)
    if left and ended_by_itself:
        say("Left running after the run, now ended: " + ", ".join(sorted(set(left))))
    return status


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    started = []

    def run():
        started.append(subprocess.Popen(sys.argv[1:]))
        status = started[0].wait()
        return 128 - status if status < 0 else status

    def on_stop(number):
        # The command is told too (a terminal's Ctrl+C has told it already) and given the time
        # to end in its own way: a test runner below it sweeps what it started itself.
        if not started:
            return
        try:
            started[0].send_signal(number)
            started[0].wait(timeout=SESSION_STOP_SECONDS + 3 * GRACE_SECONDS + 5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass

    build = os.path.abspath(os.environ.get("KELVORN_BUILD_DIR") or os.path.join(ROOT, "build"))
    return contain(run, build, lambda text: print(text, flush=True), on_stop)


if __name__ == "__main__":
    sys.exit(main())
