"""What is left of a test run: every process of one run carries a mark in its environment
(KELVORN_RUN_MARK=...), which X servers, wineservers, Wine's services and programs inherit, so
that what is left of that run, and only of it, is found."""
import os


def marked(mark):
    """The processes whose environment holds `mark` ("KELVORN_RUN_MARK=..."), as (pid, name)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if mark.encode() not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/comm") as comm:
                found.append((int(entry), comm.read().strip()))
        except OSError:
            continue
    return found
