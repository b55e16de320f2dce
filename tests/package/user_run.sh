#!/usr/bin/env bash
# The release zip as a user gets it: unzipped into a clean folder, the files the zip promises and
# nothing else, their checksums right, the text files in Windows line ends; then with the stand-in
# driver library of the same bitness beside it and the stand-in simulator running, the packaged
# Quillmere.exe with its packaged sample Quillmere.ini runs a few seconds of a changing scenario
# and is closed as a user closes it (its window): exit code 0, the opening banner, each device
# free, the change lines of what the driver got, the closing banner.
#   user_run.sh BIN_DIR STATE_DIR ZIP
source "$(dirname "$0")/../e2e/lib/common.sh"
source "$(dirname "$0")/../e2e/lib/program.sh"
zip=${3:?zip}
[ -f "$zip" ] || { echo "FAIL: no $zip (scripts/package.sh makes it)" >&2; exit 1; }

case_dir=$(qm_case_dir package_user_run)
dir=$case_dir/Quillmere
mkdir -p "$dir"
python3 -m zipfile -e "$zip" "$dir"

expected=$( (tr -d '\r' <"$QM_BIN/../shipped.txt"; printf '%s\n' Quillmere.ini README.txt LICENSE SHA256SUMS) | sort)
qm_expect_eq "files in the zip" "$(cd "$dir" && ls -A | sort)" "$expected"
(cd "$dir" && sha256sum --quiet -c SHA256SUMS) || qm_fail "SHA256SUMS does not match the files"
for text in README.txt Quillmere.ini LICENSE; do
    qm_python "$dir" <<PY
import sys, os
data = open(os.path.join(sys.argv[1], "$text"), "rb").read()
bare = data.replace(b"\r\n", b"").count(b"\n")
assert bare == 0 and data.endswith(b"\r\n"), "$text: %d lines without CR LF" % bare
assert all(b < 0x80 for b in data), "$text: not plain ASCII"
PY
done
for heading in "Using Quillmere on Windows" Troubleshooting "On Windows 10 and 11" Configuration Options \
    "Checking a configuration: quillmere-check" "The log and the console" "Charting a run: quillmere-plot"; do
    grep -q "^$heading"$'\r'"\$" "$dir/README.txt" || qm_fail "README.txt has no section $heading"
done

# What the user adds: the driver's library of the program's bitness. The simulator and the test
# helper come from the same build.
cp "$QM_BIN/vJoyInterface.dll" "$QM_BIN/wintest.exe" "$dir/"
sim=$case_dir/simulator
mkdir -p "$sim"
cp "$QM_BIN/simhost.exe" "$QM_BIN/wintest.exe" "$sim/"
# The sample maps 3000 (X), 3002 (Z), 3010 and 3014 (buttons), 3020 (a hat) to device 1 and
# 3040 to 3054 to device 2; one change of device 1 a second in.
cat >"$sim/scenario.txt" <<'SCENARIO'
at 0    set 3000 2 0
at 0    set 3020 4 -1
at 1000 set 3000 2 8192
at 1000 set 3010 4 5
at 1000 set 3020 4 9000
SCENARIO
qm_start_host "$sim" --scenario scenario.txt --record exchanges.txt --from-first-request
qm_watch_boxes "$dir" 60
qm_start_program "$dir"
qm_wait "$sim" 60 "two seconds of the scenario" 'any(t >= 2000 for t, _ in record)'
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0

qm_python "$dir" <<'PY'
import sys, os
from qm import *
d = sys.argv[1]
ok = True
log = open(os.path.join(d, "Quillmere.log"), "rb").read()
if not log.startswith(b'********* "Quillmere" Log file opened'):
    ok = False; print("no opening banner:", log[:80])
if log.count(b"Log file closed") != 1:
    ok = False; print("closing banner count:", log.count(b"Log file closed"))
texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
for device in (1, 2):
    if texts.count("vJoy device %d is free" % device) != 1:
        ok = False; print("device %d not logged free once" % device)
calls = read_journal(os.path.join(d, "vJoyInterface.journal"))
one = distinct(reports_of(calls, 1))
# The sample's X of device 1 runs from -16384 to 16383; the state a second in reached the driver.
if not one or field(one[0], 16) != convert_axis(0, -16384, 16383):
    ok = False; print("device 1's first report:", one[:1])
if not any(field(r, 16) == convert_axis(8192, -16384, 16383) and field(r, 76) == 5 and field(r, 80) == 9000 for r in one):
    ok = False; print("device 1 never got the second state:", [r.hex() for r in one])
for device, four_way in ((1, False), (2, True)):
    want = expected_change_lines(device, distinct(reports_of(calls, device)), four_way)
    got = [t for t in texts if t.startswith("Joy %d:" % device)]
    if not want or got != want:
        ok = False; print("device %d change lines:\n  got      %s\n  expected %s" % (device, got, want))
sys.exit(0 if ok else 1)
PY
qm_expect_no_boxes "$dir"
qm_finish
