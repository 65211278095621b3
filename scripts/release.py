#!/usr/bin/env python3
"""Makes the download: a zip with both programs (the 32-bit one at the top, the 64-bit one in
win64/), the guide for users (README.txt) and SHA256SUMS, which `sha256sum -c` reads.

The same inputs make the same zip: its entries come in a fixed order, with fixed permissions,
dated SOURCE_DATE_EPOCH when that is set, else the commit's date, else 1980-01-01.

usage: release.py VERSION PROGRAM32 PROGRAM64 GUIDE OUTPUT_ZIP
"""
import hashlib
import os
import subprocess
import sys
import time
import zipfile

# Notepad on Windows XP shows UTF-8 properly only with a byte order mark, and breaks lines only
# at CR LF.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def guide_text(guide_path, version):
    text = open(guide_path, encoding="utf-8").read().replace("{version}", version)
    lines = text.replace("\r\n", "\n").split("\n")
    return BYTE_ORDER_MARK + "\r\n".join(lines).encode("utf-8")


def release_time(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        shown = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"], check=True,
                               capture_output=True, text=True).stdout.strip()
        return int(shown)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return 315532800  # 1980-01-01, the earliest date a zip can hold


def main():
    version, program32, program64, guide, output = sys.argv[1:6]
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    entries = [
        ("Kelvorn.exe", open(program32, "rb").read()),
        ("win64/Kelvorn.exe", open(program64, "rb").read()),
        ("README.txt", guide_text(guide, version)),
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
