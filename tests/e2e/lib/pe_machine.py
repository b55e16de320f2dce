#!/usr/bin/env python3
"""Prints the machine a Windows program or DLL is built for: x86 or x64 (or the raw code).

    pe_machine.py FILE...

One line per file, "FILE MACHINE". Read from the PE header itself, so a test can make sure
which build's file it was handed."""
import struct
import sys

NAMES = {0x14C: "x86", 0x8664: "x64"}


def machine(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ":
        return "not-pe"
    at = struct.unpack_from("<I", head, 0x3C)[0]
    if head[at:at + 4] != b"PE\0\0":
        return "not-pe"
    code = struct.unpack_from("<H", head, at + 4)[0]
    return NAMES.get(code, "0x%04x" % code)


for name in sys.argv[1:]:
    print(name, machine(name))
