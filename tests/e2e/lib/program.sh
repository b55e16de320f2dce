# Helpers for the Wine tests of the whole program: lay out a case folder, start the stand-in
# simulator and the box watcher, run Quillmere.exe and close it. Sourced after common.sh.

# qm_program_case NAME: a fresh folder holding the program, the stand-in driver and the tools.
qm_program_case() {
    local dir
    dir=$(qm_case_dir "$1")
    cp "$QM_BIN/Quillmere.exe" "$QM_BIN/vJoyInterface.dll" "$QM_BIN/simhost.exe" "$QM_BIN/wintest.exe" "$dir/"
    echo "$dir"
}

# qm_start_host DIR [simhost arguments...]: starts simhost.exe in DIR and waits for its window.
qm_start_host() {
    local dir=$1
    shift
    (cd "$dir" && exec wine simhost.exe "$@" >simhost.out 2>&1) &
    QM_HOST_PID=$!
    (cd "$dir" && wine wintest.exe wait FS98MAIN 20) || qm_fail "simhost.exe showed no FS98MAIN window"
}

# qm_watch_boxes DIR SECONDS: records and answers every "Quillmere Error" box into DIR/boxes.txt,
# the ticks at which each was seen and answered into DIR/boxes.times.
qm_watch_boxes() {
    (cd "$1" && exec wine wintest.exe watch-boxes boxes.txt 300 "$2" boxes.times >/dev/null 2>&1) &
    QM_WATCHER_PID=$!
}

# qm_start_program DIR: starts Quillmere.exe in DIR; qm_stop_program closes it and sets QM_EXIT.
qm_start_program() {
    (cd "$1" && exec wine Quillmere.exe >/dev/null 2>&1) &
    QM_PROGRAM_PID=$!
    (cd "$1" && wine wintest.exe wait Quillmere 20) || qm_fail "Quillmere.exe showed no window"
}

qm_stop_program() {
    (cd "$1" && wine wintest.exe close Quillmere) || qm_fail "no Quillmere window to close"
    qm_wait_program
}

# Waits (at most 60 s) for the program to end by itself and sets QM_EXIT to its exit code.
qm_wait_program() {
    local i
    for i in $(seq 600); do
        kill -0 "$QM_PROGRAM_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$QM_PROGRAM_PID" 2>/dev/null; then
        qm_fail "Quillmere.exe did not end"
        QM_EXIT=timeout
        return
    fi
    set +e
    wait "$QM_PROGRAM_PID"
    QM_EXIT=$?
    set -e
}

# qm_expect_running WHEN: the program must still be running, e.g. "while the host hung".
qm_expect_running() {
    kill -0 "$QM_PROGRAM_PID" 2>/dev/null || qm_fail "the program ended $1"
}

# qm_expect_no_boxes DIR: the box watcher in DIR recorded no warning box.
qm_expect_no_boxes() {
    [ ! -s "$1/boxes.txt" ] || qm_fail "unexpected boxes: $(cat "$1/boxes.txt")"
}
