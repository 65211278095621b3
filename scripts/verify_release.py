#!/usr/bin/env python3
"""Checks that a download is what Kelvorn's sources make: its SHA256SUMS, then both programs
built again from the commit that its BUILDINFO names, in a scratch tree (this clone's work tree
is left alone), and compared with the download's byte for byte. A signed program is compared
without its signature, which is all that signing adds. Ends with one verdict, and with each
toolchain package whose installed version differs from the one BUILDINFO names.

Exit status: 0 when both programs are identical to the build; 1 when something differs; 2 when
the check could not be made (the commit is not in this clone, the download is unreadable).

usage: verify_release.py ZIP
  KELVORN_VERIFY_BUILDS  a folder where each build is kept and found again by the next check of a
                         download of the same commit, with the same toolchain
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_build import ARCHES, build_program, first_difference  # noqa: E402
from toolchain import installed_version, toolchain_packages  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_download(path):
    try:
        with zipfile.ZipFile(path) as archive:
            return {name: archive.read(name) for name in archive.namelist() if not name.endswith("/")}
    except (OSError, zipfile.BadZipFile) as error:
        raise SystemExit(cannot_check(f"{path} cannot be read as a zip: {error}"))


def cannot_check(reason):
    print(f"VERDICT: NOT CHECKED: {reason}")
    return 2


def sums_faults(files):
    """What SHA256SUMS says that the files do not bear out."""
    if "SHA256SUMS" not in files:
        return ["the download holds no SHA256SUMS"]
    listed = {}
    for line in files["SHA256SUMS"].decode("ascii", "replace").splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    faults = []
    for name in sorted(set(files) - {"SHA256SUMS"}):
        if name not in listed:
            faults.append(f"{name} is not listed in SHA256SUMS")
        elif hashlib.sha256(files[name]).hexdigest() != listed[name]:
            faults.append(f"{name} does not have the SHA-256 that SHA256SUMS lists")
    faults += [f"SHA256SUMS lists {name}, which the download lacks" for name in listed
               if name not in files]
    return faults


def read_build_info(text):
    """{field: value} and the [(package, version)] list of BUILDINFO."""
    fields, packages = {}, []
    for line in text.decode("utf-8", "replace").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, _, value = line.partition(": ")
        if name == "Package":
            package, _, version = value.partition(" ")
            packages.append((package, version))
        else:
            fields[name] = value
    return fields, packages


def toolchain_differences(packages):
    """[(package, BUILDINFO's version, the installed one or None)] where the two differ."""
    found = [(package, version, installed_version(package)) for package, version in packages]
    return [entry for entry in found if entry[2] != entry[1]]


def has_commit(commit):
    return subprocess.run(["git", "-C", SOURCE_DIR, "cat-file", "-e", f"{commit}^{{commit}}"],
                          capture_output=True).returncode == 0


def export_commit(commit, tree):
    """The commit's files in a folder of their own, read from git's store: neither this clone's
    work tree nor its branches change."""
    os.makedirs(tree)
    archive = os.path.join(os.path.dirname(tree), "source.tar")
    subprocess.run(["git", "-C", SOURCE_DIR, "archive", "--format=tar", "-o", archive, commit],
                   check=True)
    with tarfile.open(archive) as source:
        source.extractall(tree)
    os.remove(archive)


def is_signed(program):
    """Whether a program carries an Authenticode signature: its certificate table is not empty."""
    try:
        header = struct.unpack_from("<I", program, 0x3C)[0]
        magic = struct.unpack_from("<H", program, header + 24)[0]
        directories = header + 24 + (96 if magic == 0x10B else 112)
        _, size = struct.unpack_from("<II", program, directories + 4 * 8)
        return size != 0
    except struct.error:
        return False


def without_signature(program, work, name):
    """The program as it was before signing, as osslsigncode takes the signature off."""
    signed = os.path.join(work, f"signed-{name}")
    unsigned = os.path.join(work, f"unsigned-{name}")
    open(signed, "wb").write(program)
    done = subprocess.run(["osslsigncode", "remove-signature", "-in", signed, "-out", unsigned],
                          capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return open(unsigned, "rb").read()


# A folder where each build is kept for the next check of a download of the same commit: the
# tests check several downloads of one commit. A build is kept under its commit, width,
# SOURCE_DATE_EPOCH and the toolchain packages installed, all that goes into its bytes.
KEPT_BUILDS = os.environ.get("KELVORN_VERIFY_BUILDS")


def kept_name(folder, commit, arch, environment):
    """Where the build of a commit for one width, made in this environment, is kept in folder."""
    key = "\n".join([commit, arch, environment.get("SOURCE_DATE_EPOCH", "")] +
                    [f"{package} {version}" for package, version in
                     sorted(toolchain_packages().items())])
    return os.path.join(folder, hashlib.sha256(key.encode()).hexdigest() + ".exe")


def build_environment(fields):
    """The environment the programs of a download are built again in: SOURCE_DATE_EPOCH as its
    BUILDINFO names it, and otherwise unset."""
    environment = dict(os.environ)
    environment.pop("SOURCE_DATE_EPOCH", None)
    if "Source-Date-Epoch" in fields:
        environment["SOURCE_DATE_EPOCH"] = fields["Source-Date-Epoch"]
    return environment


def kept_build(commit, arch, environment):
    if not KEPT_BUILDS or not os.path.exists(kept_name(KEPT_BUILDS, commit, arch, environment)):
        return None
    print(f"{arch}: the build of commit {commit} kept in {KEPT_BUILDS}")
    return open(kept_name(KEPT_BUILDS, commit, arch, environment), "rb").read()


def keep_build(commit, arch, environment, built):
    if KEPT_BUILDS:
        os.makedirs(KEPT_BUILDS, exist_ok=True)
        with open(kept_name(KEPT_BUILDS, commit, arch, environment), "wb") as out:
            out.write(built)


def main():
    if len(sys.argv) != 2:
        print("usage: verify_release.py ZIP (or: make verify-release ZIP=path/to/Kelvorn-x.y.z.zip)",
              file=sys.stderr)
        return 2
    path = sys.argv[1]
    files = read_download(path)
    print(f"{path}: {', '.join(sorted(files))}")

    faults = sums_faults(files)
    if faults:
        for fault in faults:
            print(f"FAULT: {fault}")
        print(f"VERDICT: DIFFERENT: the download does not match its SHA256SUMS: {faults[0]}")
        return 1
    print("SHA256SUMS: every file matches")
    if "BUILDINFO" not in files:
        return cannot_check("the download holds no BUILDINFO, which names what made it")
    fields, packages = read_build_info(files["BUILDINFO"])
    commit = fields.get("Commit", "unknown")
    if commit == "unknown" or not has_commit(commit):
        print(f"The commit that BUILDINFO names, {commit}, is not in this clone ({SOURCE_DIR}).")
        print("Fetch it (for instance `git fetch origin`, or clone Kelvorn's repository anew) and")
        print("run this again.")
        return cannot_check(f"commit {commit} is not in this clone")
    if "Modified" in fields:
        print(f"BUILDINFO says the programs were built from changes not committed to {commit}: "
              "this commit alone need not make them.")

    environment = build_environment(fields)
    work = tempfile.mkdtemp(prefix="kelvorn-verify-")
    try:
        tree = os.path.join(work, "source")
        export_commit(commit, tree)
        print(f"building both programs from commit {commit} in {work} ...")
        verdicts = []
        for arch, name in ARCHES:
            built = kept_build(commit, arch, environment)
            if built is None:
                built = build_program(tree, arch, os.path.join(work, "build"),
                                      environment=environment)
                keep_build(commit, arch, environment, built)
            shipped = files.get(name)
            if shipped is None:
                verdicts.append(f"{name} is missing from the download")
                continue
            note = ""
            if is_signed(shipped):
                shipped = without_signature(shipped, work, arch)
                note = " (signed; compared without its signature)"
                if shipped is None:
                    verdicts.append(f"{name}: its signature could not be taken off")
                    continue
            if shipped == built:
                print(f"{name}: identical to the build{note}")
            else:
                offset = first_difference(shipped, built)
                print(f"{name}: DIFFERS from the build{note}, first at offset {hex(offset)}")
                verdicts.append(f"{name} differs from what commit {commit} builds")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    differences = toolchain_differences(packages)
    packages_note = ""
    if differences:
        print("Toolchain packages whose installed version differs from BUILDINFO's:")
        for package, version, installed in differences:
            print(f"  {package}: BUILDINFO names {version}, installed is {installed or 'nothing'}")
        packages_note = ("; toolchain packages that differ from BUILDINFO's: "
                         + ", ".join(package for package, _, _ in differences))
    if verdicts:
        print(f"VERDICT: DIFFERENT: {'; '.join(verdicts)}{packages_note}")
        return 1
    print(f"VERDICT: IDENTICAL: both programs are what commit {commit} builds{packages_note}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
