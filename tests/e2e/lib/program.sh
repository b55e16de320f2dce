# The one way to run the whole program under Wine with its stand-ins: lay out a folder, start the
# stand-in simulator and the box watcher, run Quillmere.exe, close it, and end whatever is left.
# The Wine tier's tests source it after common.sh; the scripts (demo, latency, soak) through
# scripts/lib/wine-run.sh. Either way the caller has set QM_BIN (the built programs) and
# defines qm_fail, which these functions call when something they waited for did not come.
# The PIDs they keep (QM_HOST_PID, QM_WATCHER_PID, QM_PROGRAM_PID) are those of the launchers;
# each stays until its program ends, and the prefix's `wineserver -k` ends what is left.

# qm_start_gui DIR EXE [ARGS...]: starts the windowed program EXE (a name in DIR, or an absolute
# path) in the background, with DIR as its current folder, as Windows starts one: with no console. QM_GUI_PID is the launcher's PID:
# it lives until the program ends, and `wait` on it (qm_wait_pid) gives the program's exit code.
# Every program that opens a console of its own (Quillmere.exe, and the tier's gui_probe.exe that
# checks this launcher) starts through here. The stand-in simulator opens none, so a console
# handed to it changes nothing: it starts with a plain `wine`, which passes its output on
# (`start` does not, and twice hung before the host ran, under simlink_read's pattern of a
# client started at the same moment; the cause is not known).
# Why `start /wait`: where the 32-bit Wine is installed as well, `wine EXE` (also through
# `cmd /c` or under setsid) hands a 64-bit windowed program a console before it starts, so its
# AllocConsole fails with error 5 and its log's console never exists; started by `start`, it
# begins with none on every machine, and `/wait` hands its exit code back. `start` passes no
# standard output on.
qm_start_gui() {
    local dir exe=$2
    dir=$(cd "$1" && pwd)
    shift 2
    case "$exe" in /*) ;; *) exe=$dir/$exe ;; esac
    # `start /unix` would make the program's own folder its current one; /d names DIR instead (its
    # Windows spelling, through the prefix's Z: drive).
    (cd "$dir" && exec wine start /wait /d "Z:${dir//\//\\}" /unix "$exe" "$@") &
    QM_GUI_PID=$!
}

# qm_unix_pid EXE: prints the PID of the Unix process in which Wine runs the Windows program EXE
# (a file name) of this prefix; fails when there is none. Each Windows process is a Unix process
# whose first argument is the program's Windows path; the launcher behind QM_GUI_PID is another.
qm_unix_pid() {
    local proc first
    for proc in /proc/[0-9]*; do
        first=$(head -z -n 1 "$proc/cmdline" 2>/dev/null | tr -d '\0') || continue
        case "$first" in *"\\$1") ;; *) continue ;; esac
        grep -qzx "WINEPREFIX=$WINEPREFIX" "$proc/environ" 2>/dev/null || continue
        echo "${proc#/proc/}"
        return 0
    done
    return 1
}

# qm_lay_out_programs DIR: copies the program, the stand-in driver and the tools into DIR. The
# stand-in simulator comes from QM_HOST_BIN when set: the other build's, for the cross cases.
qm_lay_out_programs() {
    cp "$QM_BIN/Quillmere.exe" "$QM_BIN/vJoyInterface.dll" "${QM_HOST_BIN:-$QM_BIN}/simhost.exe" "$QM_BIN/wintest.exe" "$1/"
}

# qm_program_case NAME: a fresh folder holding the program, the stand-in driver and the tools.
qm_program_case() {
    local dir
    dir=$(qm_case_dir "$1")
    qm_lay_out_programs "$dir"
    echo "$dir"
}

# qm_start_host DIR [simhost arguments...]: starts simhost.exe in DIR and waits for its window.
qm_start_host() {
    local dir=$1
    shift
    (cd "$dir" && exec wine simhost.exe "$@" >simhost.out 2>&1) &
    QM_HOST_PID=$!
    (cd "$dir" && wine wintest.exe wait FS98MAIN 60) || qm_fail "simhost.exe showed no FS98MAIN window"
}

# qm_stop_host DIR: closes the stand-in simulator's window and waits (at most 20 s) for it to end.
qm_stop_host() {
    (cd "$1" && wine wintest.exe close FS98MAIN) || qm_fail "no FS98MAIN window to close"
    qm_wait_pid "$QM_HOST_PID" 20 || qm_fail "simhost.exe did not end"
    QM_HOST_PID=
}

# qm_kill_host DIR: ends the stand-in simulator's process at once, as a crash ends it, and requires
# its FS98MAIN window to have gone with it. QM_HOST_KILLED_NS is when the process was gone
# (date +%s%N), for a test that times what the program does next.
qm_kill_host() {
    kill -KILL "$QM_HOST_PID"
    wait "$QM_HOST_PID" 2>/dev/null || true
    QM_HOST_PID=  # reaped: the number is no longer ours to end
    QM_HOST_KILLED_NS=$(date +%s%N)
    if (cd "$1" && wine wintest.exe wait FS98MAIN 1) >/dev/null 2>&1; then
        qm_fail "the FS98MAIN window outlived the host's process"
    fi
}

# qm_watch_boxes DIR SECONDS: records and answers every "Quillmere Error" box into DIR/boxes.txt,
# the ticks at which each was seen and answered into DIR/boxes.times. SECONDS 0: until ended.
qm_watch_boxes() {
    (cd "$1" && exec wine wintest.exe watch-boxes boxes.txt 300 "$2" boxes.times >/dev/null 2>&1) &
    QM_WATCHER_PID=$!
}

# qm_start_program DIR: starts Quillmere.exe in DIR; qm_stop_program closes it and sets QM_EXIT.
qm_start_program() {
    qm_start_gui "$1" Quillmere.exe
    QM_PROGRAM_PID=$QM_GUI_PID
    (cd "$1" && wine wintest.exe wait Quillmere 60) || qm_fail "Quillmere.exe showed no window"
}

qm_stop_program() {
    (cd "$1" && wine wintest.exe close Quillmere) || qm_fail "no Quillmere window to close"
    qm_wait_program
}

# qm_wait_pid PID SECONDS: waits for a process this shell started to end and sets QM_WAITED to
# its exit code; returns 1, QM_WAITED "timeout", if it still runs after SECONDS. Runs in the
# starting shell itself (never in $(...)): only that shell can collect the exit code.
qm_wait_pid() {
    local pid=$1 i
    for i in $(seq $(($2 * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        QM_WAITED=timeout
        return 1
    fi
    QM_WAITED=0
    wait "$pid" || QM_WAITED=$?
}

# Waits (at most 60 s) for the program to end by itself and sets QM_EXIT to its exit code.
qm_wait_program() {
    qm_wait_pid "$QM_PROGRAM_PID" 60 || qm_fail "Quillmere.exe did not end"
    QM_EXIT=$QM_WAITED
}

# qm_expect_running WHEN: the program must still be running, e.g. "while the host hung".
qm_expect_running() {
    kill -0 "$QM_PROGRAM_PID" 2>/dev/null || qm_fail "the program ended $1"
}

# qm_expect_no_boxes DIR: the box watcher in DIR recorded no warning box.
qm_expect_no_boxes() {
    [ ! -s "$1/boxes.txt" ] || qm_fail "unexpected boxes: $(cat "$1/boxes.txt")"
}

# qm_end_started: ends the launchers these functions started and are still running. The Windows
# processes behind them go with the prefix's `wineserver -k`, which the caller's end runs next.
qm_end_started() {
    local pid
    for pid in ${QM_HOST_PID:-} ${QM_WATCHER_PID:-} ${QM_PROGRAM_PID:-}; do
        kill "$pid" 2>/dev/null || true
    done
    QM_HOST_PID= QM_WATCHER_PID= QM_PROGRAM_PID=
}
