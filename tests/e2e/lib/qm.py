"""What the Wine tier knows of Quillmere's outputs, written independently of the C++ code: the
stand-in driver's journal, the DeviceReport layout, the value conversions and the change-log
lines. Tests work out the expected reports and lines here and compare them with what the real
program wrote."""

import re
import struct

AXES = [("X", 16), ("Y", 20), ("Z", 24), ("R", 36), ("U", 28), ("V", 32), ("S", 40), ("T", 44)]
BUTTONS = [("Btns  0-31", 76), ("Btns 32-63", 96), ("Btns 64-95", 100), ("Btns 96-127", 104)]
HATS = [("POV1", 80), ("POV2", 84), ("POV3", 88), ("POV4", 92)]
KEYS = ["X", "Y", "Z", "R", "U", "V", "S", "T", "Btns1", "Btns2", "Btns3", "Btns4",
        "POV1", "POV2", "POV3", "POV4"]
FIELD_OF_KEY = dict(zip(KEYS, [16, 20, 24, 36, 28, 32, 40, 44, 76, 96, 100, 104, 80, 84, 88, 92]))
DIRECTIONS = ["North", "East", "South", "West"]


def read_journal(path):
    """The journal's calls as (ms, function, device or None, result or None, report bytes or None)."""
    calls = []
    with open(path, "rb") as f:
        for raw in f.read().decode("ascii").splitlines():
            words = raw.split()
            if len(words) < 4:
                continue
            device = None if words[2] == "-" else int(words[2])
            result = None if words[3] == "-" else int(words[3])
            report = bytes.fromhex(words[4]) if len(words) > 4 else None
            calls.append((int(words[0]), words[1], device, result, report))
    return calls


def reports_of(calls, device):
    """Every report UpdateVJD got for |device|, in order."""
    return [c[4] for c in calls if c[1] == "UpdateVJD" and c[2] == device]


def distinct(seq):
    """|seq| without consecutive repeats."""
    out = []
    for item in seq:
        if not out or out[-1] != item:
            out.append(item)
    return out


def field(report, offset):
    return struct.unpack_from("<I", report, offset)[0]


def convert_axis(raw, first, second):
    lo, hi = min(first, second), max(first, second)
    if raw < lo:
        g = 1
    elif raw > hi:
        g = 32768
    else:
        span = hi - lo + 1
        g = min(((raw - lo) * 32768 + span // 2) // span + 1, 32768)
    return g if first > second else 32769 - g


def make_report(device, fields):
    """A 108-byte report with the device number and {offset: unsigned 32-bit value}."""
    report = bytearray(108)
    report[0] = device
    for offset, value in fields.items():
        struct.pack_into("<I", report, offset, value & 0xFFFFFFFF)
    return bytes(report)


def change_lines(device, previous, report, four_way):
    """The change-log lines for one report after |previous| (None: all-zero store)."""
    previous = previous or bytes(108)
    if previous == report:
        return []
    lines = []
    for label, offset in AXES:
        if field(report, offset) != field(previous, offset):
            lines.append("Joy %d: %s = %d" % (device, label, 16384 - (field(report, offset) & 0xFFFF)))
    for label, offset in BUTTONS:
        if field(report, offset) != field(previous, offset):
            lines.append("Joy %d: %s = x%08X" % (device, label, field(report, offset)))
    if four_way:
        x = field(report, 80) ^ field(previous, 80)
        for m in range(4):
            if (x >> (4 * m)) & 0xF:
                c = (field(report, 80) >> (4 * m)) & 0xF
                name = "Off" if c & 8 else DIRECTIONS[c & 3]
                lines.append("Joy %d: %s = %s" % (device, HATS[m][0], name))
    else:
        for label, offset in HATS:
            if field(report, offset) != field(previous, offset):
                v = field(report, offset)
                if v == 0xFFFF:
                    lines.append("Joy %d: %s = Off" % (device, label))
                else:
                    lines.append("Joy %d: %s = %.2f" % (device, label, struct.unpack("<i", struct.pack("<I", v))[0] / 100.0))
    return lines


def expected_change_lines(device, reports, four_way):
    """Every change line the log should hold for this sequence of reports of one device."""
    lines, previous = [], None
    for report in reports:
        lines += change_lines(device, previous, report, four_way)
        previous = report
    return lines


STAMPED = re.compile(r"^ *-?\d+: (.*)$")


def log_texts(path):
    """The texts of the log's stamped lines, without stamps, and the count of bare line feeds."""
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    texts, bare = [], 0
    for line in data.split("\n"):
        if line == "":
            bare += 1
            continue
        m = STAMPED.match(line.rstrip("\r"))
        if m:
            texts.append(m.group(1))
    return texts, bare
