#!/usr/bin/env bash
# The link against simhost.exe under Wine: a scenario sets offsets of sizes 1 to 4, the probe
# reads them through the real mapping, atom and message and must see exactly those values; the
# host's record must list the requests as sent. Then each damaged-block mode: the requests before
# the damage still arrive, the damaged one copies nothing, and nothing crashes. Last, 1000
# exchanges of 16 reads, timed (median and p99 printed for the record).
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

dir=$(qm_case_dir simlink_read)
printf '[Logging]\r\nLogConsole=No\r\n' >"$dir/probe.ini"
cat >"$dir/scenario.txt" <<'SCENARIO'
# offsets of every size, decimal, hexadecimal and negative values
at 0 set 0BC0 2 1234
at 0 set 0100 1 0xAB
at 0 set 0200 3 0x123456
at 0 set 0300 4 -2
at 0 set FFFC 4 4000000000
at 0 set 0400 2 65535   # comment after a command
at 0 ramp 0500 2 0 1000 1
SCENARIO

start_host() {  # start_host NAME ARGS...: simhost.exe in the background, its pid in $host
    local name=$1
    shift
    wine "$QM_BIN/simhost.exe" --record "$(qm_winpath "$dir/$name.record")" --exit-after 60 "$@" \
        >"$dir/$name.host.out" 2>&1 &
    host=$!
}

stop_host() {
    wine "$QM_BIN/wintest.exe" close FS98MAIN >/dev/null 2>&1 || true
    wait "$host" 2>/dev/null || true
}

probe() {  # probe NAME ARGS...: runs the probe, output in NAME.out, exit code in $probe_rc
    local name=$1
    shift
    probe_rc=0
    wine "$QM_BIN/simlink_probe.exe" "$(qm_winpath "$dir/probe")" "$@" >"$dir/$name.out" 2>&1 || probe_rc=$?
    tr -d '\r' <"$dir/$name.out" >"$dir/$name.txt"
}

# --- the values a scenario sets. Values set at 0 are there before the host's window is: the probe
# sends as soon as it finds the window. The 1 ms ramp is at its start for an exchange the host
# served within its first millisecond and at its end after that: the record says which.
start_host values --scenario "$(qm_winpath "$dir/scenario.txt")"
probe values read 0BC0:2 0100:1 0200:3 0300:4 FFFC:4 0400:2 0500:2 0BC0:0 0BC1:1
stop_host
qm_expect_eq "probe exit code" "$probe_rc" 0
served_at=$(tr -d '\r' <"$dir/values.record" 2>/dev/null | head -1 | cut -d' ' -f1)
ramp=1000
[ "${served_at:-1}" = 0 ] && ramp=0
qm_expect_eq "values read (exchange served at ${served_at:-?} ms)" "$(cat "$dir/values.txt")" "result 1
0BC0:2 = 1234
0100:1 = 171
0200:3 = 1193046
0300:4 = 4294967294
FFFC:4 = 4000000000
0400:2 = 65535
0500:2 = $ramp
0BC0:0 = 0
0BC1:1 = 4"
record=$(tr -d '\r' <"$dir/values.record" 2>/dev/null | cut -d' ' -f2-)
qm_expect_eq "host's record of the exchange" "$record" "0BC0:2 0100:1 0200:3 0300:4 FFFC:4 0400:2 0500:2 0BC0:0 0BC1:1"

# --- damaged blocks: the last read request is the damaged one
for mode in damage-kind damage-count damage-ref; do
    start_host "$mode" --scenario "$(qm_winpath "$dir/scenario.txt")" --mode "$mode"
    probe "$mode" read 0BC0:2 0100:1 0200:3
    stop_host
    qm_expect_eq "$mode: probe exit code" "$probe_rc" 0
    qm_expect_eq "$mode: values read" "$(cat "$dir/$mode.txt")" "result 1
0BC0:2 = 1234
0100:1 = 171
0200:3 = 0"
done

# --- a bad scenario is refused with exit code 2 and the line named
printf 'at 0 set 0BC0 5 1\n' >"$dir/bad.txt"
bad_rc=0
wine "$QM_BIN/simhost.exe" --scenario "$(qm_winpath "$dir/bad.txt")" >"$dir/bad.out" 2>&1 || bad_rc=$?
qm_expect_eq "bad scenario exit code" "$bad_rc" 2
grep -q 'bad.txt:1: not a scenario command' "$dir/bad.out" ||
    qm_fail "the bad scenario's line is not named: $(cat "$dir/bad.out" 2>/dev/null)"

# --- timing: 1000 exchanges of 16 two-byte reads
start_host timing --scenario "$(qm_winpath "$dir/scenario.txt")"
probe timing time 1000
stop_host
qm_expect_eq "timing: probe exit code" "$probe_rc" 0
echo "simlink exchange timing: $(cat "$dir/timing.txt")"
grep -q '^exchanges 1000 failed 0 median_us ' "$dir/timing.txt" || qm_fail "timing output: $(cat "$dir/timing.txt")"

qm_finish
