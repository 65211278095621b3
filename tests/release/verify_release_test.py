#!/usr/bin/env python3
"""Checks `make verify-release` as a verifier meets it, on downloads made by `make release`
from a commit of this very tree: the second build's repository (second_build.py) holds the
working tree as its one commit, so that what is tested is the code as it stands, and the
second build is the verifier's build of that commit. A true download verifies as identical,
signed or not; a program with one byte changed, a BUILDINFO naming another compiler, and a
commit this clone lacks each get the verdict they call for. A release signed with a throwaway
certificate passes osslsigncode's verification against its throwaway CA. No network is used.

usage: verify_release_test.py VERSION PROGRAM32 PROGRAM64 SECOND_BUILD_DIR WORK_DIR
"""
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from program_build import ARCHES  # noqa: E402
from verify_release import build_environment, kept_name, read_build_info  # noqa: E402

import second_build  # noqa: E402

faults = []


def check(condition, fault):
    if not condition:
        faults.append(fault)
    return condition


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def keep_the_second_build(second, download, kept):
    """The second build, as the verifier keeps its build of the download's commit: the checks
    of every download of that commit compare with it."""
    with zipfile.ZipFile(download) as archive:
        fields, _ = read_build_info(archive.read("BUILDINFO"))
    commit = open(second_build.made(second, "commit")).read().strip()
    os.makedirs(kept)
    for arch, name in ARCHES:
        shutil.copy(second_build.made(second, name),
                    kept_name(kept, commit, arch, build_environment(fields)))


def make_release(repository, version, program32, program64, output, **signing):
    environment = {name: value for name, value in os.environ.items() if not name.startswith("SIGN_")}
    environment.update(signing)
    subprocess.run([sys.executable, os.path.join(repository, "scripts", "release.py"), version,
                    program32, program64, os.path.join(repository, "docs", "guide.txt"), output],
                   check=True, stdout=subprocess.DEVNULL, env=environment)
    return output


def altered(source, output, change, update_sums=True):
    """A copy of a download with one entry changed by `change(name, data)`, and SHA256SUMS made
    to match it as someone who altered it on purpose would, unless told otherwise."""
    with zipfile.ZipFile(source) as archive:
        entries = [(name, archive.read(name)) for name in archive.namelist()]
    entries = [(name, change(name, data)) for name, data in entries]
    if update_sums:
        sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
                       for name, data in entries if name != "SHA256SUMS")
        entries = [(name, sums.encode() if name == "SHA256SUMS" else data) for name, data in entries]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return output


def flip_a_byte(wanted):
    def change(name, data):
        if name != wanted:
            return data
        changed = bytearray(data)
        changed[len(changed) // 2] ^= 1
        return bytes(changed)
    return change


def edit_build_info(pattern, replacement):
    def change(name, data):
        return re.sub(pattern, replacement, data.decode(), flags=re.M).encode() if name == "BUILDINFO" else data
    return change


def throwaway_signer(work):
    """A CA, a code-signing certificate it issued, and both in a PKCS#12 file whose password is
    in a file: (CA certificate, PKCS#12 file, password file)."""
    folder = os.path.join(work, "signer")
    os.makedirs(folder)
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    open(path("password"), "w").write("kelvorn-test-password\n")
    open(path("leaf.cnf"), "w").write(
        "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")
    for command in (
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"),
         "-out", path("ca.pem"), "-days", "2", "-subj", "/CN=Kelvorn throwaway CA",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
        ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("signer.key"),
         "-out", path("signer.csr"), "-subj", "/CN=Kelvorn throwaway signer"],
        ["openssl", "x509", "-req", "-in", path("signer.csr"), "-CA", path("ca.pem"), "-CAkey",
         path("ca.key"), "-CAcreateserial", "-out", path("signer.pem"), "-days", "2",
         "-extfile", path("leaf.cnf")],
        ["openssl", "pkcs12", "-export", "-inkey", path("signer.key"), "-in", path("signer.pem"),
         "-certfile", path("ca.pem"), "-out", path("signer.p12"), "-passout",
         "file:" + path("password")],
    ):
        subprocess.run(command, check=True, capture_output=True)
    return path("ca.pem"), path("signer.p12"), path("password")


def verify(repository, download, kept_builds):
    """(exit status, what it printed, its verdict line). The downloads are all of one commit,
    whose build the verifier finds kept."""
    done = run([sys.executable, os.path.join(repository, "scripts", "verify_release.py"), download],
               env=dict(os.environ, KELVORN_VERIFY_BUILDS=kept_builds))
    verdicts = [line for line in done.stdout.splitlines() if line.startswith("VERDICT:")]
    return done.returncode, done.stdout + done.stderr, verdicts[-1] if verdicts else ""


def main():
    version, program32, program64, second, work = sys.argv[1:6]
    second, work = os.path.abspath(second), os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    repository = second_build.repository_of(second)
    commit = open(second_build.made(second, "commit")).read().strip()
    name = f"Kelvorn-{version}.zip"
    plain = make_release(repository, version, program32, program64, os.path.join(work, name))
    kept = os.path.join(work, "kept-builds")
    keep_the_second_build(second, plain, kept)

    # Without a certificate the programs go in as built.
    with zipfile.ZipFile(plain) as archive:
        check(archive.read("Kelvorn.exe") == open(program32, "rb").read()
              and archive.read("win64/Kelvorn.exe") == open(program64, "rb").read(),
              "an unsigned release does not hold the programs as built")
        check(f"Commit: {commit}\n" in archive.read("BUILDINFO").decode(),
              "BUILDINFO does not name the commit the release was made from")

    ca, pkcs12, password_file = throwaway_signer(work)
    signed = make_release(repository, version, program32, program64,
                          os.path.join(work, "signed", name), SIGN_PKCS12=pkcs12,
                          SIGN_PASSWORD_FILE=password_file)
    # The password may come from the environment instead of a file.
    make_release(repository, version, program32, program64, os.path.join(work, "signed-env", name),
                 SIGN_PKCS12=pkcs12, SIGN_PASSWORD=open(password_file).read().strip())
    for download in (signed, os.path.join(work, "signed-env", name)):
        with zipfile.ZipFile(download) as archive:
            archive.extractall(download + ".unpacked")
        for program in ("Kelvorn.exe", "win64/Kelvorn.exe"):
            shown = run(["osslsigncode", "verify", "-CAfile", ca, "-in",
                         os.path.join(download + ".unpacked", program)])
            check(shown.returncode == 0 and "Signature verification: ok" in shown.stdout,
                  f"{program} of {os.path.relpath(download, work)} does not verify against the "
                  f"throwaway CA:\n{shown.stdout}{shown.stderr}")
        sums = run(["sha256sum", "-c", "SHA256SUMS"], cwd=download + ".unpacked")
        check(sums.returncode == 0, "SHA256SUMS does not list the signed programs as shipped")

    compiler = "g++-mingw-w64-i686-win32"
    cases = [
        # what, download, exit status, text the verdict must hold
        ("a true release", plain, 0, f"IDENTICAL: both programs are what commit {commit} builds"),
        ("a signed release", signed, 0, "IDENTICAL"),
        ("a program with one byte changed and SHA256SUMS to match",
         altered(plain, os.path.join(work, "changed.zip"), flip_a_byte("win64/Kelvorn.exe")), 1,
         "DIFFERENT: win64/Kelvorn.exe differs"),
        ("a program with one byte changed",
         altered(plain, os.path.join(work, "tampered.zip"), flip_a_byte("Kelvorn.exe"),
                 update_sums=False), 1,
         "DIFFERENT: the download does not match its SHA256SUMS: Kelvorn.exe"),
        ("a BUILDINFO naming another compiler",
         altered(plain, os.path.join(work, "other-compiler.zip"),
                 edit_build_info(rf"^(Package: {re.escape(compiler)}) .*$", r"\1 12.2.0-14+other")),
         0, f"toolchain packages that differ from BUILDINFO's: {compiler}"),
        ("a commit this clone lacks",
         altered(plain, os.path.join(work, "unknown-commit.zip"),
                 edit_build_info(r"^Commit: .*$", "Commit: " + "0" * 40)), 2,
         f"NOT CHECKED: commit {'0' * 40} is not in this clone"),
    ]
    # Each check of a download is a verifier's run of its own: all at once.
    with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
        verified = list(pool.map(lambda case: verify(repository, case[1], kept), cases))
    for (what, download, status, verdict), (code, output, shown) in zip(cases, verified):
        print(f"{what}: exit {code}, {shown}")
        check(code == status and verdict in shown,
              f"{what}: wanted exit {status} and a verdict with '{verdict}', got exit {code}:\n"
              + output)
        # Where it builds the commit, it takes the second build for it, not a build of its own.
        builds = "building both programs" in output
        check(not builds or output.count(f"the build of commit {commit} kept in") == len(ARCHES),
              f"{what}: the verifier did not take the second build as its build of the commit:\n"
              + output)

    for fault in faults:
        print("FAULT:", fault)
    print("all checks passed" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
