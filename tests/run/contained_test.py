#!/usr/bin/env python3
"""scripts/contained.py, which `make test` runs under, holds what it promises however the run
ends, with its output read through a pipe as CI reads it:

- stopped (SIGTERM, as a time-out sends it), it says so before anything the command says after
  the stop, ends with 128 + the signal, and nothing it started is left;
- stopped by Ctrl+C, and Ctrl+C again and again while it ends what the run started, it still
  ends all of it, and with 130;
- Ctrl+C again before the sweep begins, while it is still telling the first stop, is ignored:
  no exception, and the status is the first stop's;
- Ctrl+C while it sweeps after a run that ended by itself changes nothing: the status is the
  command's, and all of it ends;
- ended by itself, it names what the command left running, ends it, and collects every process
  that ended below it, whichever process group or session it was in: none is "still running
  after the sweep", and the status is the command's.

Every process of a case carries a mark in its environment, by which what is left of it is
found. The Wine sessions it would stop are those of a scratch build folder with none.

usage: contained_test.py SCRATCH
"""
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import uuid

from run_marks import marked

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts")
CONTAINED = os.path.join(SCRIPTS, "contained.py")
scratch = os.path.abspath(sys.argv[1])
faults = []


def fault(case, text):
    print(f"FAULT: {case}: {text}", flush=True)
    faults.append(text)


class Run:
    """contained.py running a bash script, in a process group of its own as a terminal's
    command is, its output read line by line from a pipe."""

    def __init__(self, script):
        self.mark = f"KELVORN_RUN_MARK={uuid.uuid4()}"
        env = dict(os.environ, KELVORN_BUILD_DIR=scratch,
                   KELVORN_RUN_MARK=self.mark.split("=", 1)[1])
        # Python's output to a pipe as CI's log is, whatever this machine's setting.
        env.pop("PYTHONUNBUFFERED", None)
        self.process = subprocess.Popen([sys.executable, CONTAINED, "bash", "-c", script],
                                        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True,
                                        start_new_session=True)
        self.lines = []
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(text in line for line in self.lines):
                return True
            time.sleep(0.05)
        return False

    def end(self, case, seconds=60):
        """The run's status once it ended, and whether anything of it was left; nothing of it
        outlives this test either way."""
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            fault(case, f"contained.py had not ended {seconds} s after the stop")
            os.killpg(self.process.pid, signal.SIGKILL)
            status = self.process.wait()
        time.sleep(0.5)
        # What is left holds the output's pipe open: ended first, so that its reader ends.
        left = []
        for pid, name in marked(self.mark):
            left.append(f"{name} ({pid})")
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.reader.join(timeout=10)
        print(f"{case}: status {status}; its output:\n  " + "\n  ".join(self.lines), flush=True)
        if left:
            fault(case, "left running: " + ", ".join(left))
        if any("still running after the sweep" in line for line in self.lines):
            fault(case, "the sweep did not end and collect everything below it")
        if any(line.startswith("Traceback") for line in self.lines):
            fault(case, "contained.py ended with an exception")
        return status


# A process that ignores the request to end, started so that the script goes on only once it
# does: before its trap is set, a stop that comes soon on a busy machine ends it at once, and
# the case then shows nothing.
STUBBORN = ('ready="$KELVORN_BUILD_DIR/stubborn-$$"; mkfifo "$ready"\n'
            'bash -c \'trap "" INT TERM; echo >"$0"; while :; do sleep 0.1; done\' "$ready" &\n'
            'read -r <"$ready"; rm -f "$ready"\n')


def ctrl_c_again_and_again(run, most):
    """SIGINT to the run's process group every tenth of a second until it ends (at most `most`
    times); how many were sent."""
    again = 0
    while run.process.poll() is None and again < most:
        time.sleep(0.1)
        try:
            os.killpg(run.process.pid, signal.SIGINT)
            again += 1
        except ProcessLookupError:
            break
    return again


def told_in_order():
    case = "a stop"
    run = Run('trap \'sleep 0.5; echo "the command ends"; exit 3\' TERM\n'
              'setsid sleep 600 &\n'
              'echo "the command is up"\n'
              'while :; do sleep 0.1; done\n')
    if not run.wait_for("the command is up"):
        fault(case, "the command did not come up")
    # A time-out's SIGTERM goes to contained.py alone, which hands it on to its command.
    run.process.send_signal(signal.SIGTERM)
    status = run.end(case)
    if status != 128 + signal.SIGTERM:
        fault(case, f"ended with status {status}, not {128 + signal.SIGTERM}")
    said = [line for line in run.lines if line.startswith("Stopped by") or "the command" in line]
    wanted = ["the command is up", "Stopped by SIGTERM: ending everything the run started",
              "the command ends"]
    if said != wanted:
        fault(case, f"told {said}, not {wanted} in that order")


def stopped_again_and_again():
    case = "Ctrl+C again while the run ends"
    # The sweep must wait for one process that ignores its request to end, then make it end:
    # room for the second Ctrl+C to come while the sweep runs.
    run = Run('trap "exit 1" INT\n'
              'setsid sleep 600 &\n'
              + STUBBORN +
              'echo "the command is up"\n'
              'wait\n')
    if not run.wait_for("the command is up"):
        fault(case, "the command did not come up")
    os.killpg(run.process.pid, signal.SIGINT)
    if not run.wait_for("Stopped by SIGINT"):
        fault(case, "contained.py did not say it was stopped")
    again = ctrl_c_again_and_again(run, 100)
    print(f"{case}: Ctrl+C {again} times more while the run ended", flush=True)
    before = len(faults)
    status = run.end(case)
    if status != 128 + signal.SIGINT:
        fault(case, f"ended with status {status}, not {128 + signal.SIGINT}")
    if len(faults) == before and again < 5:
        fault(case, f"the run ended before Ctrl+C could come again ({again} times): the case "
                    "shows nothing")


# A run that stops itself by Ctrl+C and, at the moment contained.py tells that stop (before the
# sweep begins), gets Ctrl+C again: the second comes at that one moment every time, which a
# signal from outside would hit only by luck.
AGAIN_BEFORE_THE_SWEEP = """
import os, signal, sys, time
sys.path.insert(0, sys.argv[1])
import contained

def run():
    os.kill(os.getpid(), signal.SIGINT)
    time.sleep(30)

def say(text):
    print(text, flush=True)
    if text.lstrip().startswith("Stopped by"):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(0.2)

sys.exit(contained.contain(run, sys.argv[2], say))
"""


def stopped_again_before_the_sweep():
    case = "Ctrl+C again before the sweep begins"
    done = subprocess.run([sys.executable, "-c", AGAIN_BEFORE_THE_SWEEP, SCRIPTS, scratch],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    output = done.stdout + done.stderr
    print(f"{case}: status {done.returncode}; its output:\n  "
          + "\n  ".join(output.splitlines()), flush=True)
    if done.returncode != 128 + signal.SIGINT:
        fault(case, f"ended with status {done.returncode}, not {128 + signal.SIGINT}")
    if "Traceback" in output:
        fault(case, "contained.py ended with an exception")
    if output.count("Stopped by SIGINT") != 1:
        fault(case, "it did not tell the one stop once")


def stopped_while_it_sweeps():
    case = "Ctrl+C while a run that ended by itself is swept"
    run = Run(STUBBORN +
              'echo "the command ends"\n'
              'exit 4\n')
    if not run.wait_for("the command ends"):
        fault(case, "the command did not come up")
    again = ctrl_c_again_and_again(run, 150)
    print(f"{case}: Ctrl+C {again} times while the run was swept", flush=True)
    status = run.end(case)
    if status != 4:
        fault(case, f"ended with status {status}, not the command's 4")


def ended_by_itself():
    case = "a run that ends by itself"
    # Processes whose parent ends first become contained.py's; these end a moment later, in
    # sessions of their own (other process groups), as the Wine sessions' processes do.
    run = Run('for i in $(seq 1 40); do setsid sleep 1 & done\n'
              'setsid sleep 600 &\n'
              'echo "the command ends"\n'
              'exit 5\n')
    status = run.end(case)
    if status != 5:
        fault(case, f"ended with status {status}, not the command's 5")
    told = [line for line in run.lines if line.startswith("Left running")]
    if told != ["Left running after the run, now ended: sleep"]:
        fault(case, f"told {told}, not that one sleep was left running")


def main():
    os.makedirs(scratch, exist_ok=True)
    try:
        told_in_order()
        stopped_again_and_again()
        stopped_again_before_the_sweep()
        stopped_while_it_sweeps()
        ended_by_itself()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if faults:
        print(f"{len(faults)} fault(s)")
        return 1
    print("contained.py ended every run whole, told it in order, and collected what ended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
