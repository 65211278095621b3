#!/usr/bin/env python3
"""Makes the download: a zip with both programs (the 32-bit one at the top, the 64-bit one in
win64/), the guide for users (README.txt), BUILDINFO (what made the programs) and SHA256SUMS,
which `sha256sum -c` reads and which lists every other file as shipped.

The same inputs make the same zip (zip_archive.py).

A maintainer who holds a code-signing certificate signs both programs (Authenticode, SHA-256)
by naming it in the environment; without it the programs go in as built:
  SIGN_PKCS12          the PKCS#12 file with the certificate, its chain and its key
  SIGN_PASSWORD_FILE   a file that holds the PKCS#12 file's password, or
  SIGN_PASSWORD        the password itself; never on a command line, where others may read it
  SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server; without one, no time stamp is asked for

usage: release.py VERSION PROGRAM32 PROGRAM64 GUIDE OUTPUT_ZIP
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from toolchain import toolchain_packages  # noqa: E402
from zip_archive import git, sums, write_zip  # noqa: E402

# Notepad on Windows XP shows UTF-8 properly only with a byte order mark, and breaks lines only
# at CR LF.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def guide_text(guide_path, version):
    text = open(guide_path, encoding="utf-8").read().replace("{version}", version)
    lines = text.replace("\r\n", "\n").split("\n")
    return BYTE_ORDER_MARK + "\r\n".join(lines).encode("utf-8")


def build_info(version, source_dir):
    """BUILDINFO: one item a line, `Name: value`, for a person and for `make verify-release`."""
    lines = ["# What made the programs of this download. In a clone of Kelvorn's sources,",
             "# `make verify-release ZIP=<this zip>` builds them again from this commit and",
             "# compares them with these.",
             f"Version: {version}",
             f"Commit: {git(source_dir, 'rev-parse', 'HEAD') or 'unknown'}"]
    if git(source_dir, "status", "--porcelain"):
        lines.append("Modified: yes, built from changes not committed")
    if os.environ.get("SOURCE_DATE_EPOCH"):
        lines.append(f"Source-Date-Epoch: {os.environ['SOURCE_DATE_EPOCH']}")
    lines += [f"Package: {name} {installed}" for name, installed in toolchain_packages().items()]
    return ("\n".join(lines) + "\n").encode("utf-8")


def signed(programs, work):
    """The programs signed with the maintainer's certificate, or as they are when none is named."""
    certificate = os.environ.get("SIGN_PKCS12")
    if not certificate:
        return programs
    password_file = os.environ.get("SIGN_PASSWORD_FILE")
    password = None
    if not password_file and "SIGN_PASSWORD" in os.environ:
        # Handed over on a pipe, so that it reaches no command line and no file.
        password_file, password = "/dev/stdin", os.environ["SIGN_PASSWORD"]
    result = []
    for index, data in enumerate(programs):
        unsigned = os.path.join(work, f"unsigned-{index}.exe")
        output = os.path.join(work, f"signed-{index}.exe")
        open(unsigned, "wb").write(data)
        command = ["osslsigncode", "sign", "-pkcs12", certificate, "-h", "sha256", "-n", "Kelvorn",
                   "-in", unsigned, "-out", output]
        if password_file:
            command[2:2] = ["-readpass", password_file]
        if os.environ.get("SIGN_TIMESTAMP_URL"):
            command[2:2] = ["-ts", os.environ["SIGN_TIMESTAMP_URL"]]
        done = subprocess.run(command, input=password, capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit(f"signing failed:\n{done.stdout}{done.stderr}")
        result.append(open(output, "rb").read())
    print(f"signed both programs with {certificate}")
    return result


def main():
    version, program32, program64, guide, output = sys.argv[1:6]
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as work:
        programs = signed([open(program32, "rb").read(), open(program64, "rb").read()], work)
    entries = [
        ("Kelvorn.exe", programs[0]),
        ("win64/Kelvorn.exe", programs[1]),
        ("README.txt", guide_text(guide, version)),
        ("BUILDINFO", build_info(version, source_dir)),
    ]
    listed = sums(entries)
    entries.append(("SHA256SUMS", listed.encode("ascii")))
    write_zip(output, entries, source_dir)
    print(f"{output}:")
    print(listed, end="")


if __name__ == "__main__":
    main()
