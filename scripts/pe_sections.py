#!/usr/bin/env python3
"""Prints what Windows programs spend their file's bytes on, side by side: the whole file, its
headers, and each section's share of the file (its raw data, padded to the file alignment).

usage: pe_sections.py LABEL=PROGRAM ...
"""
import struct
import sys


def sections(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    headers = struct.unpack_from("<I", data, pe + 24 + 60)[0]  # SizeOfHeaders
    parts = {"file": len(data), "headers": headers}
    for index in range(count):
        entry = table + 40 * index
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        parts[name] = struct.unpack_from("<I", data, entry + 16)[0]  # SizeOfRawData
    return parts


def main():
    programs = [argument.split("=", 1) for argument in sys.argv[1:]]
    found = [(label, sections(path)) for label, path in programs]
    rows = []
    for _, parts in found:
        rows += [name for name in parts if name not in rows]
    print(f"{'bytes in the file':20}" + "".join(f"{label:>14}" for label, _ in found))
    for row in rows:
        print(f"{row:20}" + "".join(f"{parts.get(row, 0):>14}" for _, parts in found))


if __name__ == "__main__":
    main()
