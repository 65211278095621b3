#!/usr/bin/env python3
"""Makes the download as `make release` does and checks it as a user would: the zip holds what
it should, SHA256SUMS verifies with `sha256sum -c` (and fails on a changed file), the programs
are the shipped ones, and the guide reads properly in Notepad. A second making gives the same
zip, byte for byte.

usage: release_test.py VERSION PROGRAM32 PROGRAM64 WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import unicodedata
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LISTING = ["Kelvorn.exe", "win64/Kelvorn.exe", "README.txt", "BUILDINFO", "SHA256SUMS"]
# The program's two messages, which the guide quotes as the program shows them.
MESSAGES = ["检测到 VMware Workstation!!!", "请在VMware中测试!"]

faults = []


def check(condition, fault):
    if not condition:
        faults.append(fault)
    return condition


def make(version, program32, program64, output):
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "release.py"), version, program32,
                    program64, os.path.join(ROOT, "docs", "guide.txt"), output], check=True,
                   stdout=subprocess.DEVNULL)
    return open(output, "rb").read()


def main():
    version, program32, program64, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    name = f"Kelvorn-{version}.zip"
    first = make(version, program32, program64, os.path.join(work, "first", name))
    second = make(version, program32, program64, os.path.join(work, "second", name))
    check(first == second, "two makings of the release differ")

    unpacked = os.path.join(work, "unpacked")
    with zipfile.ZipFile(os.path.join(work, "first", name)) as archive:
        listing = archive.namelist()
        check(listing == LISTING, f"the zip holds {listing}, not {LISTING}")
        check(archive.testzip() is None, "the zip is damaged")
        archive.extractall(unpacked)

    verified = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=unpacked, capture_output=True,
                              text=True)
    print(verified.stdout, end="")
    check(verified.returncode == 0, "sha256sum -c refused the download:\n" + verified.stderr)
    check(sorted(line.split("  ", 1)[1] for line in open(os.path.join(unpacked, "SHA256SUMS")))
          == sorted(entry + "\n" for entry in LISTING if entry != "SHA256SUMS"),
          "SHA256SUMS does not list every other file")
    for entry, shipped in (("Kelvorn.exe", program32), ("win64/Kelvorn.exe", program64)):
        check(open(os.path.join(unpacked, entry), "rb").read() == open(shipped, "rb").read(),
              f"{entry} in the zip is not {shipped}")

    # The check can fail: one changed byte in a program, and sha256sum says so.
    changed = os.path.join(unpacked, "win64", "Kelvorn.exe")
    data = bytearray(open(changed, "rb").read())
    data[len(data) // 2] ^= 1
    open(changed, "wb").write(data)
    tampered = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=unpacked, capture_output=True,
                              text=True)
    check(tampered.returncode != 0 and "win64/Kelvorn.exe: FAILED" in tampered.stdout,
          "sha256sum -c did not notice a changed program")

    guide = open(os.path.join(unpacked, "README.txt"), "rb").read()
    check(guide.startswith(b"\xef\xbb\xbf"), "the guide has no byte order mark")
    check(guide.count(b"\n") == guide.count(b"\r\n") and b"\r\r" not in guide,
          "the guide has line ends other than CR LF")
    text = guide[3:].decode("utf-8")
    check(f"Kelvorn {version}" in text, "the guide does not name the version")
    for message in MESSAGES:
        check(text.count(message) == 2, f"the guide does not quote {message} in both languages")
    # What a first run meets, as the dialogs name it in each language: SmartScreen's way past its
    # warning, the consent prompt, an antivirus program's doubts, Smart App Control, and the mark
    # that files unpacked from a download carry.
    for heading in ("管理员权限", "Administrator rights", "Windows XP SP3", "win64\\Kelvorn.exe",
                    "SmartScreen", "“Windows 已保护你的电脑”", "“更多信息”", "“仍要运行”",
                    '"Windows protected your PC"', '"More info"', '"Run anyway"', "用户帐户控制",
                    "User Account Control", "杀毒软件", "Antivirus programs", "BUILDINFO",
                    "智能应用控制", "Smart App Control", "“解除锁定”", '"Unblock"'):
        check(heading in text, f"the guide does not say {heading}")
    # Notepad does not wrap lines unless asked to; a Chinese character takes two columns.
    widest = max(sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
                 for line in text.split("\r\n"))
    check(widest <= 76, f"a line of the guide is {widest} columns wide, too wide for Notepad")

    for fault in faults:
        print("FAULT:", fault)
    verdict = "all checks passed" if not faults else f"{len(faults)} faults"
    print(f"{name}: {len(listing)} files, {len(first)} bytes; {verdict}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
