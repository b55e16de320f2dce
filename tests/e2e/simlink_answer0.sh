#!/usr/bin/env bash
# The link against a host that answers, but never with 1: after ten sends and ten 200 ms pauses
# the probe's exchange fails and the "Quillmere Error" box says the installation is not right,
# about two seconds after the exchange began. The same when the host is switched to answering 0
# by a scenario's mode command instead of its command line.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

dir=$(qm_case_dir simlink_answer0)
expected_box="Error: IPC message failure: not correct KAVORN installation?"

wine "$QM_BIN/wintest.exe" watch-boxes "$(qm_winpath "$dir/boxes.txt")" 200 120 >"$dir/watch.out" 2>&1 &
watcher=$!

run_case() {  # run_case NAME HOST_ARGS...: one probe exchange against simhost.exe
    local name=$1
    shift
    wine "$QM_BIN/simhost.exe" --record "$(qm_winpath "$dir/$name.record")" --exit-after 60 "$@" \
        >"$dir/$name.host.out" 2>&1 &
    local host=$!
    probe_rc=0
    wine "$QM_BIN/simlink_probe.exe" "$(qm_winpath "$dir/$name")" read 0BC0:2 >"$dir/$name.out" 2>&1 || probe_rc=$?
    wine "$QM_BIN/wintest.exe" close FS98MAIN >/dev/null 2>&1 || true
    wait "$host" 2>/dev/null || true
}

# Milliseconds from the probe's "Exchange begins" line to the box's line in NAME.log.
report_delay() {
    local begins report
    begins=$(LC_ALL=C grep -a 'Exchange begins' "$dir/$1.log" | cut -d: -f1 | tr -d ' ')
    report=$(LC_ALL=C grep -a "$expected_box" "$dir/$1.log" | cut -d: -f1 | tr -d ' ')
    echo $((${report:-0} - ${begins:-0}))
}

check_case() {  # check_case NAME BOXES_SO_FAR
    local name=$1
    qm_expect_eq "$name: probe exit code" "$probe_rc" 1
    qm_expect_eq "$name: probe output" "$(tr -d '\r' <"$dir/$name.out" | head -1)" "result 0"
    qm_expect_eq "$name: sends answered 0" "$(tr -d '\r' <"$dir/$name.record" 2>/dev/null | grep -c ' answer0$')" 10
    qm_expect_eq "$name: boxes so far" "$(grep -cxF "$expected_box" "$dir/boxes.txt" 2>/dev/null)" "$2"
    qm_expect_eq "$name: other boxes" "$(grep -cvxF "$expected_box" "$dir/boxes.txt" 2>/dev/null)" 0
    if [ -f "$dir/$name.log" ]; then
        local delay
        delay=$(report_delay "$name")
        echo "$name: box logged $delay ms after the exchange began"
        # The stamps are the tick count, which Wine refreshes from its server: on a loaded machine
        # one stamp can lag the other by tens of milliseconds (a run read 1928 ms for ten full
        # pauses). The pauses are counted exactly by the link's unit tests; here the box must come
        # after the pauses as a whole, so no more than one pause may seem missing.
        if [ "$delay" -lt 1800 ] || [ "$delay" -gt 4000 ]; then
            qm_fail "$name: box logged $delay ms after the exchange began, expected 1800 to 4000"
        fi
    else
        qm_fail "$name: no log file"
    fi
}

run_case answer0 --mode answer0
check_case answer0 1

# The mode command at 0 is in force before the host's window exists, so the first send meets it.
printf 'at 0 set 0BC0 2 77\nat 0 mode answer0\n' >"$dir/switch.txt"
run_case switch --scenario "$(qm_winpath "$dir/switch.txt")"
check_case switch 2

kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
qm_finish
