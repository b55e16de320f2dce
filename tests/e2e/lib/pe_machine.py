#!/usr/bin/env python3
"""Prints the machine a Windows program or DLL is built for: x86 or x64 (or the raw code).

    pe_machine.py FILE...
    pe_machine.py --differ OWN OTHER

One line per file, "FILE MACHINE". Read from the PE header itself, so a test can make sure
which build's file it was handed. With --differ: "OWN_MACHINE OTHER_MACHINE" on one line, or,
when the two are built for the same machine, a FAIL line and exit code 1 (a cross test handed
two files of one build)."""
import struct
import sys

NAMES = {0x14C: "x86", 0x8664: "x64"}


def machine(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ" or len(head) < 0x40:
        return "not-pe"
    at = struct.unpack_from("<I", head, 0x3C)[0]
    if head[at:at + 4] != b"PE\0\0" or len(head) < at + 6:
        return "not-pe"
    code = struct.unpack_from("<H", head, at + 4)[0]
    return NAMES.get(code, "0x%04x" % code)


if sys.argv[1:2] == ["--differ"]:
    own, other = sys.argv[2], sys.argv[3]
    pair = machine(own), machine(other)
    if pair[0] == pair[1]:
        sys.exit("FAIL: %s and %s are both %s" % (own, other, pair[0]))
    print(*pair)
else:
    for name in sys.argv[1:]:
        print(name, machine(name))
