#!/usr/bin/env python3
"""Writes a copy of a program with one thing in its resources altered, so that the tests of how
Windows reads them have a program to refuse. The alteration keeps every length, so the copy
stays a valid program.

usage: altered_copy.py PROGRAM COPY ALTERATION
  namespace    the manifest's dpiAware under a misspelt namespace
  guid         one supportedOS GUID of the manifest changed in one digit
  translation  the version resource's Translation naming a block it does not hold
  type         the program's own assemblyIdentity of type win64
"""
import os
import sys

UTF16 = "utf-16-le"
ALTERATIONS = {
    "namespace": (b"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                  b"http://schemas.microsoft.com/SMI/2005/WindowzSettings"),
    "guid": (b"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", b"{1f676c76-80e1-4239-95bb-83d0f6d0da79}"),
    "type": (b'type="win32" name="Kelvorn.Kelvorn"', b'type="win64" name="Kelvorn.Kelvorn"'),
    # The value after its key and the key's padding: language 0x0409, code page 1200, made
    # 0x0804 (Chinese, PRC), for which the resource holds no strings.
    "translation": ("Translation\0".encode(UTF16) + b"\0\0" + bytes([0x09, 0x04, 0xB0, 0x04]),
                    "Translation\0".encode(UTF16) + b"\0\0" + bytes([0x04, 0x08, 0xB0, 0x04])),
}

program, copy, alteration = sys.argv[1:4]
old, new = ALTERATIONS[alteration]
data = open(program, "rb").read()
if data.count(old) != 1:
    sys.exit(f"{program} holds {data.count(old)} places for the alteration '{alteration}', not one")
os.makedirs(os.path.dirname(os.path.abspath(copy)), exist_ok=True)
open(copy, "wb").write(data.replace(old, new))
print(f"wrote {copy}: {alteration} altered")
