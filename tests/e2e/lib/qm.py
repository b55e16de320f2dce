"""What the Wine tier knows of Quillmere's outputs, written independently of the C++ code: the
stand-in driver's journal, the DeviceReport layout, the value conversions and the change-log
lines. Tests work out the expected reports and lines here and compare them with what the real
program wrote."""

import math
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
    """The journal's calls as (ms, function, device or None, result or None, more): more is the
    report's bytes for UpdateVJD, the words after the result for the inquiries (GetVJDAxisExist's
    usage, DriverMatch's two versions), else None."""
    calls = []
    with open(path, "rb") as f:
        for raw in f.read().decode("ascii").splitlines():
            words = raw.split()
            if len(words) < 4:
                continue
            device = None if words[2] == "-" else int(words[2])
            result = None if words[3] == "-" else int(words[3])
            more = None
            if len(words) > 4:
                more = bytes.fromhex(words[4]) if words[1] == "UpdateVJD" else tuple(words[4:])
            calls.append((int(words[0]), words[1], device, result, more))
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


def percentile(values, p):
    """The value at fraction |p| (0 to 1) of |values|, sorted ascending: the one at index
    int(p * n), the last one for p = 1. The one percentile every measuring script reports."""
    return values[min(len(values) - 1, int(p * len(values)))]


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


def as_float(value):
    """|value| as a 4-byte IEEE float holds it: rounded to the nearest single."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def convert_real_axis(raw, first, second):
    """An axis fed from a float or a double (|raw| not a NaN): the ends' side 1 and 32768 as for
    an integer, in between scaled onto 32767 steps and rounded half up."""
    lo, hi = min(first, second), max(first, second)
    if raw < lo:
        g = 1
    elif raw > hi:
        g = 32768
    else:
        g = 1 + math.floor((raw - lo) / (hi - lo) * 32767 + 0.5)
    return g if first > second else 32769 - g


def real_hat(degrees):
    """A continuous hat fed from a float or a double: hundredths of a degree rounded half away
    from zero, into 0..35999; a NaN or an infinity centres it."""
    hundredths = degrees * 100.0
    if not math.isfinite(hundredths):
        return 0xFFFF
    whole = math.floor(abs(hundredths))
    if abs(hundredths) - whole >= 0.5:
        whole += 1
    return int(math.copysign(whole, hundredths)) % 36000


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


TIMING = re.compile(r"^Timing (\d+) s: ticks (\d+), cycles (\d+), late (\d+); gap median (\d+) ms, "
                    r"p99 (\d+) ms, largest (\d+) ms; exchange median (\d+)\.(\d) ms, largest (\d+)\.(\d) ms; "
                    r"driver median (\d+)\.(\d) ms, largest (\d+)\.(\d) ms; reloads (\d+), longest (\d+) ms; "
                    r"boxes held the feed (\d+) ms$")
TIMING_FIELDS = ["seconds", "ticks", "cycles", "late", "gapMedian", "gapP99", "gapLargest"]


def parse_timing(text):
    """A timing line's text (without its stamp) as a dict: the counts and whole milliseconds by
    name, the exchange's and the driver's figures in milliseconds (floats); None for other text."""
    m = TIMING.match(text)
    if not m:
        return None
    v = [int(g) for g in m.groups()]
    figures = dict(zip(TIMING_FIELDS, v[:7]))
    figures.update(exchangeMedian=v[7] + v[8] / 10, exchangeLargest=v[9] + v[10] / 10,
                   driverMedian=v[11] + v[12] / 10, driverLargest=v[13] + v[14] / 10,
                   reloads=v[15], reloadLongest=v[16], heldByBoxes=v[17])
    return figures


def read_record(path):
    """simhost.exe's record: (elapsed ms, words after it) per exchange, in order."""
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").splitlines()
    return [(int(w[0]), w[1:]) for w in (l.split() for l in lines) if w]


def reports_against_record(reports, record, expected_at):
    """The reports of one device set against the host's record of the same run: every cycle makes
    one exchange and then one report per device, so report k carries what exchange k read (the
    first report shows the initial values, whatever was read). |expected_at(ms)| is the report the
    scenario gives at that time of the host's clock. Returns a list of complaints, empty if all is
    well; it holds however the program's ticks fell."""
    if len(reports) != len(record):
        return ["%d reports against %d exchanges" % (len(reports), len(record))]
    wrong = [(k, t) for k, (r, (t, _)) in enumerate(zip(reports, record)) if k > 0 and r != expected_at(t)]
    return ["report %d (exchange at %d ms) is %s, expected %s" % (k, t, reports[k].hex(), expected_at(t).hex())
            for k, t in wrong[:3]]


def pass_bounds(calls, configured):
    """The acquisition passes in the journal as (first call, end) index pairs: every pass asks
    vJoyEnabled once per configured device, so every |configured|-th such call begins one."""
    starts = [i for i, c in enumerate(calls) if c[1] == "vJoyEnabled"][::configured]
    return [(b, starts[k + 1] if k + 1 < len(starts) else len(calls)) for k, b in enumerate(starts)]


def unfed_passes(calls, devices):
    """Acquisition passes after which |devices| (the configured ones, ascending) should have been
    fed and were not: the journal's times of their first calls. Every pass asks vJoyEnabled once
    per configured device; it runs the cycle when the driver is off or a device was acquired, and
    the cycle feeds every configured device unless it began less than 25 ms after the last one
    (the report comes after the cycle's start, so that spacing is measured from the report).
    The journal's stamps are whole milliseconds, so stamps 25 apart may be 24.1 ms apart: only a
    pass stamped more than 25 after the last report must feed. A program that stops feeding at any
    pass, whatever the machine's speed, shows here."""
    missed, last_report = [], None
    for begin, end in pass_bounds(calls, len(devices)):
        chunk = calls[begin:end]
        fed = [c[2] for c in chunk if c[1] == "UpdateVJD"]
        cycle_due = any(c[1] == "vJoyEnabled" and c[3] == 0 for c in chunk) or \
            any(c[1] == "AcquireVJD" and c[3] == 1 for c in chunk)
        # Before the first report the spacing counts from the clock's origin, which the journal
        # does not show; the pass cut off by the close is not judged either.
        if cycle_due and fed != list(devices) and last_report is not None and end < len(calls):
            if fed or calls[begin][0] - last_report > 25:
                missed.append(calls[begin][0])
        if fed:
            last_report = [c[0] for c in chunk if c[1] == "UpdateVJD"][-1]
    return missed


def wait_for(directory, seconds, condition):
    """Polls until |condition| (Python, over `calls` of the journal, `texts` of the log, `record`
    of exchanges.txt and `boxes`, the texts of boxes.txt, each empty while its file is missing)
    holds. True if it did."""
    import os, time
    deadline = time.monotonic() + seconds
    while True:
        env = {"calls": [], "texts": [], "record": [], "boxes": []}
        try:
            env["calls"] = read_journal(os.path.join(directory, "vJoyInterface.journal"))
        except (OSError, ValueError, IndexError):
            pass
        try:
            env["texts"] = log_texts(os.path.join(directory, "Quillmere.log"))[0]
        except OSError:
            pass
        try:
            env["record"] = read_record(os.path.join(directory, "exchanges.txt"))
        except (OSError, ValueError):
            pass
        try:
            with open(os.path.join(directory, "boxes.txt"), "rb") as f:
                env["boxes"] = f.read().decode("latin-1").replace("\r", "").splitlines()
        except OSError:
            pass
        try:
            if eval(condition, {**globals(), **env}):
                return True
        except (IndexError, ValueError, StopIteration):
            pass
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)


if __name__ == "__main__":
    import sys
    # qm.py wait DIR SECONDS CONDITION
    if len(sys.argv) == 5 and sys.argv[1] == "wait":
        sys.exit(0 if wait_for(sys.argv[2], float(sys.argv[3]), sys.argv[4]) else 1)
    sys.exit("usage: qm.py wait DIR SECONDS CONDITION")
