#!/usr/bin/env python3
"""The second build of this tree that the reproducibility checks share: the tree as it stands,
copied once into a folder of another name and depth, made the one commit of a repository of its
own (a verifier checks a download against a commit), and built there as `make windows-kit`
builds it, as if a day later. It makes both shipped programs and the Windows test kit; what
it made is kept in WORK_DIR/made, with the repository, for the checks that compare it with the
first build:

- reproducible.py: the programs, byte for byte as shipped;
- kit_reproducible.py: the kit zip, entry for entry;
- verify_release_test.py: downloads of the shipped programs, verified against the repository's
  commit, with this build as the verifier's build of it.

Where KELVORN_SECOND_BUILD_SHARE names a folder, the second build is kept there under a key of
everything it is made from (the tree's files, and every package installed with its version),
and a run that finds one under its own key takes it instead of building again: the front
door's user, whose run follows root's in one Debian root with the same packages, compares
their own first build with the second build that root's run made. It says so.

usage: second_build.py SOURCE_DIR KIT_ZIP WORK_DIR
"""
import calendar
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from program_build import copy_files, source_files  # noqa: E402

# What goes into a kit, in each width's build: the test programs and the list of their tests, the
# probe, the planted DLL, the shipped program and the runner; in the 32-bit one, the kit itself.
KIT_TARGETS = ["unit_tests", "disk_check_tests", "real_drive_tests", "show_message_tests",
               "form_tests", "program_resources_tests", "e2e_tests", "kelvorn_probe",
               "kelvorn_planted_dll", "kelvorn_program", "kelvorn_kit_runner",
               "kelvorn_kit_tests_listing"]
IDENTITY = {"GIT_AUTHOR_NAME": "Kelvorn test", "GIT_AUTHOR_EMAIL": "test@kelvorn.invalid",
            "GIT_COMMITTER_NAME": "Kelvorn test", "GIT_COMMITTER_EMAIL": "test@kelvorn.invalid"}


def repository_of(work):
    """Where the copy is: deeper than the first build's tree, and under another name."""
    return os.path.join(work, "another", "deeper", "kelvorn")


def made(work, name=""):
    return os.path.join(work, "made", name)


def run(command, tree, log, environment=None, later=True):
    # As if a day later, so that a date of the build that reached what it makes would show.
    prefix = ["faketime", "-f", "+1d"] if later else []
    started = time.monotonic()
    done = subprocess.run(prefix + command, cwd=tree, stdout=log, stderr=subprocess.STDOUT,
                          env=environment, stdin=subprocess.DEVNULL)
    print(f"{time.monotonic() - started:6.1f} s  {' '.join(command)}", flush=True)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed in {tree}: see {log.name}")


def copy_as_a_commit(source, repository, log):
    """The tree as git would commit it, as the one commit of a repository; returns the commit."""
    copy_files(source, source_files(source), repository)
    environment = dict(os.environ, **IDENTITY)
    for command in (["git", "init", "-q", "-b", "main"], ["git", "add", "-A"],
                    ["git", "commit", "-q", "-m", "The tree under test"]):
        run(command, repository, log, environment, later=False)
    return subprocess.run(["git", "rev-parse", "HEAD"], cwd=repository, check=True,
                          capture_output=True, text=True).stdout.strip()


def key_of(source, files):
    """What the second build is made from: every file of the tree, and every package installed."""
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(source, name), "rb") as data:
            digest.update(hashlib.sha256(data.read()).digest())
    installed = subprocess.run(["dpkg-query", "-W", "-f", "${binary:Package} ${Version}\n"],
                               capture_output=True, text=True)
    digest.update(os.uname().machine.encode() + b"\0" + "".join(
        sorted(installed.stdout.splitlines(keepends=True))).encode())
    return digest.hexdigest()


def main():
    source, kit_zip, work = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    share = os.environ.get("KELVORN_SECOND_BUILD_SHARE")
    kept = os.path.join(share, key_of(source, source_files(source))) if share else None
    if kept and os.path.isfile(made(kept, "commit")):
        shutil.copytree(kept, work, symlinks=True)
        print(f"the second build of these sources, made by an earlier run with the same packages "
              f"installed, is taken from {kept}")
        return 0
    repository = repository_of(work)
    os.makedirs(made(work))
    jobs = str(len(os.sched_getaffinity(0)))
    # The copy lists its programs' tests in prefixes cloned from this tree's Wine templates: it
    # has none of its own, and the list does not depend on the prefix.
    listing = dict(os.environ, KELVORN_LISTING_BUILD=os.path.join(source, "build"))
    with open(os.path.join(work, "build.log"), "w") as log:
        commit = copy_as_a_commit(source, repository, log)
        for preset in ("win64", "win32"):
            run(["cmake", "--preset", preset], repository, log)
            run(["cmake", "--build", "--preset", preset, "-j", jobs, "--target"] + KIT_TARGETS,
                repository, log, listing)
        # The kit's entries are dated by the commit, and the copy's commit is not the first
        # build's: they take the date of the kit they are compared with.
        with zipfile.ZipFile(kit_zip) as kit:
            dated = calendar.timegm(kit.infolist()[0].date_time + (0, 0, 0))
        run(["cmake", "--build", "--preset", "win32", "--target", "windows-kit"], repository, log,
            dict(os.environ, SOURCE_DATE_EPOCH=str(dated)))
    dist = os.path.join(repository, "dist")
    os.makedirs(made(work, "win64"))
    for name in ("Kelvorn.exe", os.path.join("win64", "Kelvorn.exe"), os.path.basename(kit_zip)):
        shutil.copy2(os.path.join(dist, name), made(work, name))
    with open(made(work, "commit"), "w") as out:
        out.write(commit + "\n")
    # What the checks need is kept; the build's folders (most of its room) go.
    shutil.rmtree(os.path.join(repository, "build"))
    shutil.rmtree(dist)
    print(f"the second build of commit {commit} is in {made(work)}")
    if kept:
        shutil.rmtree(kept + ".draft", ignore_errors=True)
        shutil.copytree(work, kept + ".draft", symlinks=True)
        os.replace(kept + ".draft", kept)
        print(f"kept for later runs in {kept}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
