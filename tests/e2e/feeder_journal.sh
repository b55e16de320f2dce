#!/usr/bin/env bash
# The feeder end to end under Wine: simhost.exe plays a scenario in two phases (timed from the
# probe's first request), feeder_probe.exe
# feeds two devices (one with continuous hats, one with 4-way hats) through the stand-in driver
# library beside it, and the test checks the driver's journal (the reports, byte for byte, and
# the order of the calls) and the change lines of the log against values worked out here from
# the scenario. Mid-run the test rewrites the driver's settings: device 2, first owned by another
# feeder, becomes free and is taken.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

dir=$(qm_case_dir feeder_journal)
cp "$QM_BIN/feeder_probe.exe" "$QM_BIN/vJoyInterface.dll" "$dir/"

cat >"$dir/probe.ini" <<'INI'
[Joystick1]
X=0BC0,-2,0,-16384,16383
Btns1=0C00,2,x3
POV1=0D00,4
[Joystick2]
POVswitch=YES
Y=0E00,1,0,0,255
POV1=0E10,1
POV2=0E11,1
POV4=0E13,1
INI
sed -i 's/$/\r/' "$dir/probe.ini"

phase2=2000
cat >"$dir/scenario.txt" <<SCENARIO
at 0 set 0BC0 2 8192
at 0 set 0C00 2 0x8005
at 0 set 0D00 4 9000
at 0 set 0E00 1 128
at 0 set 0E10 1 0
at 0 set 0E11 1 1
at 0 set 0E13 1 3
at $phase2 set 0BC0 2 -16384
at $phase2 set 0D00 4 -1
at $phase2 set 0E10 1 255
SCENARIO

printf 'enabled 1\nstatus 2 2\n' >"$dir/vJoyInterface.settings"

# --- the expected reports, from the scenario by the conversion rules
# report DEVICE OFFSET=VALUE...: the 108 bytes as the journal writes them (216 hex digits).
report() {
    local -a field=()
    local i pair
    for i in $(seq 0 26); do field[i]=0; done
    field[0]=$1
    shift
    for pair in "$@"; do field[$((${pair%%=*} / 4))]=$((${pair#*=})); done
    local out="" v
    for i in $(seq 0 26); do
        v=${field[i]}
        out+=$(printf '%02X%02X%02X%02X' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))
    done
    echo "$out"
}
# Device 1: X (offset 16) from -16384..16383, buttons 0-31 (76), continuous hats (80..92).
# First report: X initial 0 -> 16384, buttons initial 3, hats centred.
d1_first=$(report 1 16=16384 76=3 80=0xFFFF 84=0xFFFF 88=0xFFFF 92=0xFFFF)
# Phase 1: X 8192 -> 8192; buttons 0x8005; POV1 9000; hats without entries point North (0).
d1_phase1=$(report 1 16=8192 76=0x8005 80=9000)
# Phase 2: X -16384 -> 32768; POV1 -1 -> centred.
d1_phase2=$(report 1 16=32768 76=0x8005 80=0xFFFF)
# Device 2: Y (offset 20) from 0..255, 4-way hats packed into the hat fields.
# First report: Y initial 0 at the first range end -> 32768; hats centred.
d2_first=$(report 2 20=32768 80=0xFFFF 84=0xFFFF 88=0xFFFF 92=0xFFFF)
# Phase 1: Y 128 -> 16384; hat codes 0, 1, 0 (no entry), 3.
d2_phase1=$(report 2 20=16384 80=0x3010 84=0x301F 88=0x30FF 92=0x3FFF)
# Phase 2: POV1 255 -> centred (0xF).
d2_phase2=$(report 2 20=16384 80=0x301F 84=0x301F 88=0x30FF 92=0x3FFF)

# --- the run
wine "$QM_BIN/simhost.exe" --scenario "$(qm_winpath "$dir/scenario.txt")" --exit-after 90 \
    --from-first-request >"$dir/host.out" 2>&1 &
QM_HOST_PID=$!
wine "$dir/feeder_probe.exe" "$(qm_winpath "$dir/probe")" 6 >"$dir/probe.out" 2>&1 &
probe=$!
# Free device 2 once the log shows it owned by another feeder (the probe's start takes a while).
for _ in $(seq 1200); do  # at most 60 s: the probe may be slow to start on a busy machine
    grep -q 'vJoy device 2 is already owned' "$dir/probe.log" 2>/dev/null && break
    sleep 0.05
done
printf 'enabled 1\nstatus 2 1\n' | qm_write_file "$dir/vJoyInterface.settings"
probe_rc=0
wait "$probe" || probe_rc=$?
wine "$QM_BIN/wintest.exe" close FS98MAIN >/dev/null 2>&1 || true
wait "$QM_HOST_PID" 2>/dev/null || true
QM_HOST_PID=

qm_expect_eq "probe exit code" "$probe_rc" 0
journal="$dir/vJoyInterface.journal"
[ -s "$journal" ] || qm_fail "no journal written"
tr -d '\r' <"$journal" >"$dir/journal.txt"
tr -d '\r' <"$dir/probe.log" >"$dir/log.txt" 2>/dev/null || qm_fail "no log written"

# Distinct reports in the order each device got them.
reports_of() {
    awk -v d="$1" '$2 == "UpdateVJD" && $3 == d { print $5 }' "$dir/journal.txt" | uniq | tr '\n' ' '
}
qm_expect_eq "device 1 reports" "$(reports_of 1)" "$d1_first $d1_phase1 $d1_phase2 "
qm_expect_eq "device 2 reports" "$(reports_of 2)" "$d2_first $d2_phase1 $d2_phase2 "

# Each device is reset once, right before its first report.
first_two() {
    awk -v d="$1" '($2 == "ResetVJD" || $2 == "UpdateVJD") && $3 == d { print $2 }' "$dir/journal.txt" |
        head -2 | tr '\n' ' '
}
qm_expect_eq "device 1 reset then update" "$(first_two 1)" "ResetVJD UpdateVJD "
qm_expect_eq "device 2 reset then update" "$(first_two 2)" "ResetVJD UpdateVJD "
qm_expect_eq "resets" "$(awk '$2 == "ResetVJD"' "$dir/journal.txt" | wc -l)" 2
qm_python "$dir" <<'PY'
from qm_case import *
missed = unfed_passes(calls, [1, 2])
if missed:
    print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
sys.exit(1 if missed else 0)
PY

# Device 2: owned by another feeder until the settings changed, then free once and taken.
owned=$(grep -c ': vJoy device 2 is already owned by another feeder$' "$dir/log.txt" || true)
[ "$owned" -ge 1 ] || qm_fail "no 'owned by another feeder' line for device 2"
qm_expect_eq "'Cannot continue' lines" "$(grep -c '^Cannot continue$' "$dir/log.txt" || true)" "$owned"
qm_expect_eq "device 2 announced free" "$(grep -c ': vJoy device 2 is free$' "$dir/log.txt" || true)" 1
taken=$(awk '$2 == "AcquireVJD" && $3 == 2 && $4 == 1' "$dir/journal.txt" | wc -l)
[ "$taken" -ge 1 ] || qm_fail "device 2 never acquired"
qm_expect_eq "devices given back at shutdown, twice" \
    "$(awk '$2 == "RelinquishVJD" { printf "%s ", $3 }' "$dir/journal.txt")" "1 2 1 2 "

# The change lines (stamps taken away) and the bare line feeds between batches.
changes=$(sed -n 's/^ *[0-9]*: \(Joy .*\)$/\1/p; /^$/p' "$dir/log.txt")
qm_expect_eq "change lines" "$changes" "Joy 1: X = 0
Joy 1: Btns  0-31 = x00000003
Joy 1: POV1 = Off
Joy 1: POV2 = Off
Joy 1: POV3 = Off
Joy 1: POV4 = Off

Joy 2: Y = -16384
Joy 2: POV1 = Off
Joy 2: POV2 = Off
Joy 2: POV3 = Off
Joy 2: POV4 = Off

Joy 1: X = 8192
Joy 1: Btns  0-31 = x00008005
Joy 1: POV1 = 90.00
Joy 1: POV2 = 0.00
Joy 1: POV3 = 0.00
Joy 1: POV4 = 0.00

Joy 2: Y = 0
Joy 2: POV1 = North
Joy 2: POV2 = East
Joy 2: POV3 = North
Joy 2: POV4 = West

Joy 1: X = -16384
Joy 1: POV1 = Off

Joy 2: POV1 = Off"

qm_finish
