# Shared helpers of the Wine tier's test scripts. A test script is run by CTest as
#   bash tests/e2e/NAME.sh BIN_DIR STATE_DIR
# after the setup fixture has started Xvfb and the prefix (STATE_DIR/env.sh).
set -euo pipefail

QM_BIN=$(cd "${1:?bin folder}" && pwd)
QM_STATE=$(cd "${2:?state folder}" && pwd)
QM_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# shellcheck source=/dev/null
source "$QM_STATE/env.sh"

QM_FAILURES=0

# Ends every process of the prefix: processes, windows, atoms and mappings go with them.
qm_wine_reset() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

# However a test ends (its last check, a failed command under set -e, a signal), nothing it
# started may live on into the next test: a host left running there would own the "FS98MAIN"
# window that the next program talks to. Programs started in the background are Wine processes of
# the prefix; the PIDs a test keeps in QM_*_PID go first, in case one is not yet Wine's.
qm_end_everything() {
    local rc=$? pid
    trap - EXIT INT TERM
    for pid in ${QM_HOST_PID:-} ${QM_WATCHER_PID:-} ${QM_PROGRAM_PID:-} ${QM_EXTRA_PIDS:-}; do
        kill "$pid" 2>/dev/null || true
    done
    qm_wine_reset
    exit "$rc"
}
trap qm_end_everything EXIT
trap 'exit 130' INT TERM
# A test killed by its time-out runs no trap: whatever it left is ended before this one starts.
qm_wine_reset

# A fresh folder for one case, emptied of anything an earlier run left.
qm_case_dir() {
    local dir="$QM_STATE/cases/$1"
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "$dir"
}

# The Windows spelling of a Unix path, through the prefix's Z: drive.
qm_winpath() {
    local p
    p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    echo "Z:${p//\//\\}"
}

# qm_write_file FILE: writes standard input to FILE whole, through a temporary name in the same
# folder and a rename, so a program reading FILE meanwhile sees the old text or the new, never a
# file cut short.
qm_write_file() {
    cat >"$1.new"
    mv -f "$1.new" "$1"
}

# qm_wait DIR SECONDS WHAT CONDITION: waits until CONDITION, a Python expression over `calls`
# (the stand-in driver's journal in DIR), `texts` (the log's lines), `record` (the host's
# exchanges.txt) and `boxes` (the texts of boxes.txt), holds; fails the test after SECONDS. Tests wait for what the program did,
# never for a time the program was guessed to need.
qm_wait() {
    PYTHONPATH="$QM_SOURCE/tests/e2e/lib" python3 -m qm wait "$1" "$2" "$4" ||
        qm_fail "waited $2 s in vain for $3"
}

# qm_python DIR <<'PY' ... PY: runs a check written in Python with tests/e2e/lib on its path;
# a failed assertion fails the test.
qm_python() {
    local dir=$1
    if ! PYTHONPATH="$QM_SOURCE/tests/e2e/lib" python3 - "$dir"; then
        qm_fail "the Python checks failed"
    fi
}

qm_fail() {
    echo "FAIL: $*" >&2
    QM_FAILURES=$((QM_FAILURES + 1))
}

qm_expect_eq() {  # qm_expect_eq WHAT ACTUAL EXPECTED
    if [ "$2" != "$3" ]; then
        qm_fail "$1: got [$2], expected [$3]"
    fi
}

qm_expect_file_eq() {  # qm_expect_file_eq WHAT ACTUAL_FILE EXPECTED_FILE
    if ! cmp -s "$2" "$3"; then
        qm_fail "$1 differs:"
        diff <(od -c "$3") <(od -c "$2") | head -40 >&2 || true
    fi
}

qm_finish() {
    if [ "$QM_FAILURES" -ne 0 ]; then
        echo "$QM_FAILURES check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
