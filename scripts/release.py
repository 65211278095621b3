#!/usr/bin/env python3
"""Makes the download: a zip with both programs (the 32-bit one at the top, the 64-bit one in
win64/), the guide for users (README.txt), BUILDINFO (what made the programs) and SHA256SUMS,
which `sha256sum -c` reads and which lists every other file as shipped.

The same inputs make the same zip: its entries come in a fixed order, with fixed permissions,
dated SOURCE_DATE_EPOCH when that is set, else the commit's date, else 1980-01-01.

A maintainer who holds a code-signing certificate signs both programs (Authenticode, SHA-256)
by naming it in the environment; without it the programs go in as built:
  SIGN_PKCS12          the PKCS#12 file with the certificate, its chain and its key
  SIGN_PASSWORD_FILE   a file that holds the PKCS#12 file's password, or
  SIGN_PASSWORD        the password itself; never on a command line, where others may read it
  SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server; without one, no time stamp is asked for

usage: release.py VERSION PROGRAM32 PROGRAM64 GUIDE OUTPUT_ZIP
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from toolchain import toolchain_packages  # noqa: E402

# Notepad on Windows XP shows UTF-8 properly only with a byte order mark, and breaks lines only
# at CR LF.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def guide_text(guide_path, version):
    text = open(guide_path, encoding="utf-8").read().replace("{version}", version)
    lines = text.replace("\r\n", "\n").split("\n")
    return BYTE_ORDER_MARK + "\r\n".join(lines).encode("utf-8")


def git(source_dir, *arguments):
    """What git says, or None where there is no git or no checkout."""
    try:
        return subprocess.run(["git", "-C", source_dir, *arguments], check=True,
                              capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def release_time(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    shown = git(source_dir, "log", "-1", "--format=%ct")
    return int(shown) if shown and shown.isdigit() else 315532800  # 1980-01-01, a zip's earliest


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
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in entries)
    entries.append(("SHA256SUMS", sums.encode("ascii")))

    date = time.gmtime(max(release_time(source_dir), 315532800))[:6]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    draft = output + ".draft"
    with zipfile.ZipFile(draft, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data in entries:
            entry = zipfile.ZipInfo(name, date_time=date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # MS-DOS, as Windows' own zip folders write
            entry.external_attr = 0x20  # the archive attribute, nothing else
            archive.writestr(entry, data)
    os.replace(draft, output)
    print(f"{output}:")
    print(sums, end="")


if __name__ == "__main__":
    main()
