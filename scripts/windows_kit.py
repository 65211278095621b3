#!/usr/bin/env python3
"""Makes the Windows test kit: a zip that proves the shipped programs on a Windows machine in one
step. At its top run-tests.cmd, its guide README.txt, the two shipped programs byte for byte as
the download ships them (taken from it), and SHA256SUMS of everything else; in kit/ the runner and, for each width,
the project's Windows test programs as the build made them, with the probe and the planted DLL
they need. Each list names what goes where, one `place in the kit<TAB>file` a line.

The same inputs make the same zip (zip_archive.py).

usage: windows_kit.py RELEASE_ZIP LIST... OUTPUT_ZIP
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zip_archive import sums, write_zip  # noqa: E402

SHIPPED = ["Kelvorn.exe", "win64/Kelvorn.exe"]


def listed(list_path):
    entries = []
    for line in open(list_path, encoding="utf-8").read().splitlines():
        if not line.strip():
            continue
        place, source = line.split("\t")
        data = open(source, "rb").read()
        if place.endswith(".cmd"):
            # cmd.exe reads a batch file's labels and lines reliably only with CR LF.
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        elif place.endswith(".txt"):
            # A text for people, shown properly by Notepad on every Windows, as the download's.
            data = b"\xef\xbb\xbf" + data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        entries.append((place, data))
    return entries


def main():
    release, lists, output = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with zipfile.ZipFile(release) as download:
        shipped = [(name, download.read(name)) for name in SHIPPED]
    kit = sorted((entry for path in lists for entry in listed(path)), key=lambda e: e[0])
    places = [place for place, _ in kit]
    if len(set(places)) != len(places):
        raise SystemExit("two files for one place in the kit")
    entries = shipped + kit
    entries.append(("SHA256SUMS", sums(entries).encode("ascii")))
    write_zip(output, entries, source_dir)
    print(f"{output}: {len(entries)} files")


if __name__ == "__main__":
    main()
