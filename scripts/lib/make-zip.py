#!/usr/bin/env python3
"""Writes one release zip whose bytes depend only on the files put in it.

    make-zip.py OUT.zip EPOCH NAME=PATH[:crlf] ...

Each NAME=PATH puts the file PATH into the zip as NAME; ":crlf" turns its line ends into CR LF
on the way (text for Windows users). A SHA256SUMS entry with the checksum of every other entry
is added. Entries go in sorted by name, every one with the date EPOCH (seconds, UTC; the zip
format keeps two-second steps from 1980 on), the same attributes and the same compression, so
two runs over the same files give the same zip byte for byte.
"""
import hashlib
import sys
import time
import zipfile


def to_crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    out, epoch, pairs = argv[1], int(argv[2]), argv[3:]
    date = time.gmtime(max(epoch, 315532800))[:6]  # the zip format starts in 1980
    entries = {}
    for pair in pairs:
        name, _, path = pair.partition("=")
        crlf = path.endswith(":crlf")
        if crlf:
            path = path[: -len(":crlf")]
        with open(path, "rb") as f:
            data = f.read()
        if name in entries:
            raise SystemExit("make-zip: %s given twice" % name)
        entries[name] = to_crlf(data) if crlf else data
    # The checksums in the form sha256sum writes and checks ("sha256sum -c SHA256SUMS").
    sums = "".join("%s  %s\n" % (hashlib.sha256(entries[n]).hexdigest(), n) for n in sorted(entries))
    entries["SHA256SUMS"] = sums.encode("ascii")
    with zipfile.ZipFile(out, "w") as archive:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode bits of the build machine
            info.external_attr = 0
            archive.writestr(info, entries[name], compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
