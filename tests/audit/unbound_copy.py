#!/usr/bin/env python3
"""Writes a copy of a program whose manifest no longer binds the common controls: the assembly's
name changed by one letter, so that the audit has a program to refuse.

usage: unbound_copy.py PROGRAM COPY
"""
import os
import sys

BOUND = b"Microsoft.Windows.Common-Controls"

data = open(sys.argv[1], "rb").read()
if BOUND not in data:
    sys.exit(f"{sys.argv[1]}'s manifest does not name {BOUND.decode()}")
os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
open(sys.argv[2], "wb").write(data.replace(BOUND, b"Microsoft.Windows.Common-Kontrols"))
