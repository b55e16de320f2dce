#!/usr/bin/env bash
# The simulator's process dies mid-run. The program reports the failed send in a box within the
# ten attempts of one exchange (about 2 s when the send fails at once, 22 s when it times out),
# keeps feeding the devices with the values it had, and closes cleanly with exit code 0.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_host_killed)
printf '[Joystick1]\nX=3000,2,0,0,65535\nBtns1=3010,4\n' >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 12000\nat 0 set 3010 4 0x5A5A\n' >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "ten exchanges before the kill" 'len(record) >= 10'
qm_kill_host "$dir"
killed=$QM_HOST_KILLED_NS
fed_at_kill=$(grep -c "UpdateVJD 1" "$dir/vJoyInterface.journal" || true)

# The first box, within the ten attempts of one exchange (and some slack for Wine).
first_box_ms=
for _ in $(seq 300); do
    if [ -s "$dir/boxes.txt" ]; then
        first_box_ms=$((($(date +%s%N) - killed) / 1000000))
        break
    fi
    sleep 0.1
done
echo "first box ${first_box_ms:-never} ms after the kill: $(head -n 1 "$dir/boxes.txt" 2>/dev/null)"
[ -n "$first_box_ms" ] || qm_fail "no box within 30 s of the host's death"
qm_wait "$dir" 60 "3 reports after the host's death, each after a failed exchange" "len(reports_of(calls, 1)) >= $fed_at_kill + 3"
qm_expect_running "after the host died"
fed_before_close=$(grep -c "UpdateVJD 1" "$dir/vJoyInterface.journal" || true)
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0

# Every box is the send failure, with the system's code or as a time-out.
bad=$(tr -d '\r' <"$dir/boxes.txt" | grep -v -E '^(Error -?[0-9]+ reported: failed to send message to KAVORN|Error: message to KAVORN timed out)$' || true)
[ -z "$bad" ] || qm_fail "unexpected boxes: $bad"
echo "boxes: $(wc -l <"$dir/boxes.txt"), reports for device 1 before the close: $fed_before_close"
# Each box is logged first, with the same text.
qm_expect_eq "boxes logged" \
    "$(grep -c -E 'failed to send message to KAVORN|message to KAVORN timed out' "$dir/Quillmere.log")" \
    "$(wc -l <"$dir/boxes.txt" | tr -d ' ')"

qm_python "$dir" <<'PY'
from qm_case import *
reports = reports_of(calls, 1)
ok = True
want = make_report(1, {16: convert_axis(12000, 0, 65535), 76: 0x5A5A, 80: 0, 84: 0, 88: 0, 92: 0})
# Under Wine the configuration is loaded again at every reload tick, and a load clears the value
# buffers; with the host dead no read refills them, so the reports after a reload carry zeros.
zeroed = make_report(1, {16: convert_axis(0, 0, 65535)})
got = distinct(reports)
# After the first report (initial values), the values read before the death, then perhaps the
# zeroed buffers: nothing else, and never the read values again.
if got[1:] not in ([want], [want, zeroed]):
    ok = False; print("distinct reports after the first:", [r.hex() for r in got[1:]], "expected", want.hex())
# Still fed after the death: the exchange failed, the cycle went on with the values it had.
missed = unfed_passes(calls, [1])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
relinquished = [c[2] for c in calls if c[1] == "RelinquishVJD"]
if relinquished != [1, 1]:
    ok = False; print("RelinquishVJD calls:", relinquished)
sys.exit(0 if ok else 1)
PY
if [ -n "$first_box_ms" ] && [ "$first_box_ms" -gt 25000 ]; then
    qm_fail "the first box came $first_box_ms ms after the kill, expected at most about 22 s"
fi
qm_finish
