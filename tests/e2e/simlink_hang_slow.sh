#!/usr/bin/env bash
# The link against a host that never answers in time: each of the ten sends times out after
# 2000 ms, the tenth is reported in one "Quillmere Error" box, and the exchange fails after about
# 22 seconds, during which the probe does nothing else.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

dir=$(qm_case_dir simlink_hang)
wine "$QM_BIN/wintest.exe" watch-boxes "$(qm_winpath "$dir/boxes.txt")" 200 120 >"$dir/watch.out" 2>&1 &
watcher=$!
wine "$QM_BIN/simhost.exe" --mode hang --exit-after 90 >"$dir/host.out" 2>&1 &
host=$!

started=$(date +%s%N)
probe_rc=0
wine "$QM_BIN/simlink_probe.exe" "$(qm_winpath "$dir/probe")" read 0BC0:2 >"$dir/probe.out" 2>&1 || probe_rc=$?
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
wine "$QM_BIN/wintest.exe" close FS98MAIN >/dev/null 2>&1 || true
wait "$host" 2>/dev/null || true
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true

qm_expect_eq "probe exit code" "$probe_rc" 1
qm_expect_eq "probe output" "$(tr -d '\r' <"$dir/probe.out" | head -1)" "result 0"
boxes=$(cat "$dir/boxes.txt" 2>/dev/null)
echo "box after the tenth time-out: [$boxes]; the exchange took $elapsed_ms ms"
case "$boxes" in
"Error 1460 reported: failed to send message to KAVORN" | "Error: message to KAVORN timed out") ;;
*) qm_fail "box text [$boxes], expected one report of the tenth send" ;;
esac
if [ "$elapsed_ms" -lt 20000 ] || [ "$elapsed_ms" -gt 40000 ]; then
    qm_fail "the failing exchange took $elapsed_ms ms, expected about 22000"
fi
qm_finish
