#!/usr/bin/env python3
"""Shows that Kelvorn writes nothing: runs a bare Win32 window program and then Kelvorn, each in a
fresh copy of the test prefix, through presses and a close, and compares what each run changed in
the prefix's registry files and file tree. Whatever Wine itself changes shows in both runs; a
change only Kelvorn's run made fails the test.

usage: writes_nothing.py BUILD_DIR DRIVER BARE_PROGRAM PROGRAM [WINDOW_CLASS]
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys

SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                       "wine-session.sh")
ARCH = "win32"  # the comparison runs in the 32-bit build


def registry_values(path):
    """The registry file as {(key, value name): data}, without the times Wine stamps on keys."""
    values = {}
    key = None
    last = None
    with open(path, encoding="utf-8", errors="replace") as registry:
        for line in registry:
            line = line.rstrip("\n")
            if line.startswith("["):
                key = re.sub(r"\]\s*\d+$", "]", line)  # "[key] 1700000000": the time goes
                values[(key, None)] = ""  # the key itself
                last = None
                continue
            if key is None or not line or line.startswith("#"):
                continue  # the file's header, and the times and classes Wine notes on keys
            named = re.match(r'^("(?:[^"\\]|\\.)*"|@)=(.*)$', line)
            if named:
                last = (key, named.group(1))
                values[last] = named.group(2)
            elif last:  # a continued line of the value before
                values[last] += line
    return values


def snapshot(prefix):
    files = {}
    registry = {}
    for folder, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, prefix)
            if os.path.islink(path):
                files[relative] = "link:" + os.readlink(path)
            elif relative.endswith(".reg") and os.path.dirname(relative) == "":
                registry[relative] = registry_values(path)
            else:
                with open(path, "rb") as content:
                    files[relative] = hashlib.sha1(content.read()).hexdigest()
    return files, registry


def changes(before, after, program_name):
    """What a run changed, with the program's own name taken out so that two programs compare."""
    found = set()
    files_before, registry_before = before
    files_after, registry_after = after
    for path in set(files_before) | set(files_after):
        if files_before.get(path) != files_after.get(path):
            kind = "added" if path not in files_before else "removed" if path not in files_after else "changed"
            found.add(("file", kind, path))
    # A value counts as changed whatever its new data: a time that Wine writes at every start
    # differs between the runs, but both runs change it.
    for name in set(registry_before) | set(registry_after):
        old = registry_before.get(name, {})
        new = registry_after.get(name, {})
        for entry in set(old) | set(new):
            if old.get(entry) != new.get(entry):
                kind = "added" if entry not in old else "removed" if entry not in new else "changed"
                key, value = entry
                found.add(("registry " + name, kind, f"{key} {value or '(key)'}"))
    return {tuple(part.replace(program_name, "<program>") for part in change) for change in found}


def session(build, *arguments):
    return subprocess.run([SESSION, arguments[0], build, ARCH] + list(arguments[1:]), check=True,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True).stdout.strip()


def run(build, driver, program, window_class, name):
    prefix = os.path.join(build, "writes-nothing", name)
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    # The session's template, from which every prefix of the tests is made; both runs start from
    # the same, in copies that share no file with it, so that a write to one shows there alone.
    session(build, "copy", prefix)
    # A screen of the test's own, where no other desktop lies.
    display = session(build, "screen", "writes-nothing")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               DISPLAY=display, KELVORN_PROGRAM_UNDER_TEST="Z:" + program,
               KELVORN_WINDOW_CLASS=window_class)
    env.pop("KELVORN_SCREENSHOTS", None)
    # Everything the run starts, the wineserver too, is stopped before the snapshot, so that the
    # registry is on disk.
    subprocess.run(["wineserver", "-p"], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The output goes to a file: the processes Wine starts for the run keep a pipe open for long.
    log_path = prefix + ".log"
    try:
        before = snapshot(prefix)
        with open(log_path, "w") as log:
            result = subprocess.run(["wine", driver, "--gtest_color=no", "--gtest_filter=WritesNothing.*"],
                                    env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, timeout=180)
    finally:
        # The wineserver was made persistent: it goes, whatever happened to the run.
        subprocess.run(["wineserver", "-k"], env=env)
        subprocess.run(["wineserver", "-w"], env=env, timeout=60)
    after = snapshot(prefix)
    shutil.rmtree(prefix, ignore_errors=True)
    with open(log_path, errors="replace") as log:
        output = log.read()
    if result.returncode != 0 or "[  PASSED  ] 1 test" not in output:
        print(output)
        raise SystemExit(f"the {name} run did not go through its presses and close")
    return changes(before, after, os.path.basename(program))


def main():
    build, driver, bare, program = (os.path.abspath(argument) for argument in sys.argv[1:5])
    window_class = sys.argv[5] if len(sys.argv) > 5 else "TForm1"
    bare_changes = run(build, driver, bare, "BareWindow", "bare")
    program_changes = run(build, driver, program, window_class, "program")
    print(f"the bare program's run changed {len(bare_changes)} things in the prefix, "
          f"{os.path.basename(program)}'s {len(program_changes)}")
    extra = sorted(program_changes - bare_changes)
    for change in extra:
        print("ONLY THE PROGRAM:", *change)
    print(f"{0 if extra else 1} passed, {1 if extra else 0} failed")
    return 1 if extra else 0


if __name__ == "__main__":
    sys.exit(main())
