"""Writes the project's zips so that the same inputs make the same bytes: entries in the order
given, with fixed permissions, all dated alike (SOURCE_DATE_EPOCH when that is set, else the
commit's date, else 1980-01-01), and a SHA256SUMS that `sha256sum -c` reads. Shared by the
download and the Windows test kit.
"""
import hashlib
import os
import subprocess
import time
import zipfile

EARLIEST = 315532800  # 1980-01-01, a zip's earliest date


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
    return int(shown) if shown and shown.isdigit() else EARLIEST


def sums(entries):
    """SHA256SUMS of (name, bytes) entries, one `digest  name` line each."""
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in entries)


def write_zip(output, entries, source_dir):
    date = time.gmtime(max(release_time(source_dir), EARLIEST))[:6]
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
