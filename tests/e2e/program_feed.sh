#!/usr/bin/env bash
# A normal run of the whole program: two devices (one with 4-way hats) fed from the stand-in
# simulator through three states of the offsets; the driver's journal and the log must hold
# exactly the reports and change lines worked out here from the scenario; the close relinquishes
# every device twice, writes the closing banner once and saves the console's place.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case program_feed)
cat >"$dir/Quillmere.ini" <<'INI'
[Joystick1]
X=3000,-2,0,-16384,16383
Btns1=3010,4
POV1=3020,4
[Joystick2]
POVswitch=Yes
X=3040,1,128,0,255
POV1=3050,1
POV2=3051,1
Btns1=3054,2,3
INI
cat >"$dir/scenario.txt" <<'SCENARIO'
# State A from the first request, B from 3 s, C from 5 s.
at 0    set 3000 2 0
at 0    set 3010 4 0
at 0    set 3020 4 -1
at 0    set 3040 1 128
at 0    set 3050 1 255
at 0    set 3051 1 255
at 0    set 3054 2 0
at 3000 set 3000 2 8192
at 3000 set 3010 4 5
at 3000 set 3020 4 9000
at 3000 set 3040 1 255
at 3000 set 3050 1 1
at 3000 set 3054 2 0x8005
at 5000 set 3000 2 -16384
at 5000 set 3010 4 0x80000000
at 5000 set 3020 4 35999
at 5000 set 3040 1 0
at 5000 set 3050 1 3
at 5000 set 3051 1 2
SCENARIO

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt --from-first-request
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "a second of state C" 'any(t >= 6000 for t, _ in record)'
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0

qm_python "$dir" <<'PY'
from qm_case import *
four = lambda *codes: sum(c << (4 * i) for i, c in enumerate(codes))
def hat_field_1(*bytes_):  # 4-way: one nibble per hat, 255 centred, else the low two bits
    return four(*[0xF if b == 255 else b & 3 for b in bytes_])
states1 = [  # X raw, buttons, POV1 raw
    (0, 0, -1), (8192, 5, 9000), (-16384, 0x80000000, 35999)]
expected1 = [make_report(1, {16: convert_axis(0, -16384, 16383), 80: 0xFFFF, 84: 0xFFFF, 88: 0xFFFF, 92: 0xFFFF})]
for x, b, p in states1:
    expected1.append(make_report(1, {16: convert_axis(x, -16384, 16383), 76: b,
                                     80: 0xFFFF if p < 0 else p % 36000, 84: 0, 88: 0, 92: 0}))
states2 = [(128, 255, 255, 0), (255, 1, 255, 0x8005), (0, 3, 2, 0x8005)]
expected2 = [make_report(2, {16: convert_axis(128, 0, 255), 76: 3, 80: 0xFFFF, 84: 0xFFFF, 88: 0xFFFF, 92: 0xFFFF})]
for x, h1, h2, b in states2:
    # Hats 3 and 4 have no entry: their zero buffers read as North from the second report on.
    # Hat field k+1 repeats the codes of hat k+1 and up, with 0xF in the nibbles below.
    f = lambda k: (hat_field_1(h1, h2, 0, 0) & (0xFFFF << (4 * k)) & 0xFFFF) | ((1 << (4 * k)) - 1)
    expected2.append(make_report(2, {16: convert_axis(x, 0, 255), 76: b,
                                     80: f(0), 84: f(1), 88: f(2), 92: f(3)}))

ok = True
# Report k of each device carries what exchange k read; the states that reach the driver are
# those of the exchanges the host served, however the program's ticks fell among its phases.
record = read_record(os.path.join(d, "exchanges.txt"))
phase = lambda t: 1 + (t >= 3000) + (t >= 5000)
for device, expected in ((1, expected1), (2, expected2)):
    for complaint in reports_against_record(reports_of(calls, device), record, lambda t: expected[phase(t)]):
        ok = False; print("device %d: %s" % (device, complaint))
    expected[1:] = distinct([expected[phase(t)] for t, _ in record[1:]])
for device, expected in ((1, expected1), (2, expected2)):
    got = distinct(reports_of(calls, device))
    if got != expected:
        ok = False
        print("device %d reports:" % device)
        for r in got: print("  got     ", r.hex())
        for r in expected: print("  expected", r.hex())
    resets = [i for i, c in enumerate(calls) if c[1] == "ResetVJD" and c[2] == device]
    updates = [i for i, c in enumerate(calls) if c[1] == "UpdateVJD" and c[2] == device]
    if len(resets) != 1 or not updates or resets[0] > updates[0]:
        ok = False; print("device %d: one ResetVJD before the first UpdateVJD expected" % device)
relinquished = [c[2] for c in calls if c[1] == "RelinquishVJD"]
if relinquished != [1, 2, 1, 2]:
    ok = False; print("RelinquishVJD calls:", relinquished)

texts, bare = log_texts(os.path.join(d, "Quillmere.log"))
for device, expected, four_way in ((1, expected1, False), (2, expected2, True)):
    want = expected_change_lines(device, expected, four_way)
    got = [t for t in texts if t.startswith("Joy %d:" % device)]
    if got != want:
        ok = False
        print("device %d change lines:\n  got      %s\n  expected %s" % (device, got, want))
log = open(os.path.join(d, "Quillmere.log"), "rb").read()
if log.count(b"Log file closed") != 1 or not log.startswith(b'********* "Quillmere" Log file opened'):
    ok = False; print("banners wrong")
if texts.count("vJoy device 1 is free") != 1 or texts.count("vJoy device 2 is free") != 1:
    ok = False; print("each device should be logged free once:", [t for t in texts if "free" in t])
ini = open(os.path.join(d, "Quillmere.ini"), "rb").read().decode("latin-1")
if "ConsoleWindow=" not in ini or "ConsoleWindowTopMost=No" not in ini:
    ok = False; print("console place not saved:", ini)
sys.exit(0 if ok else 1)
PY
qm_expect_no_boxes "$dir"
qm_finish
