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

# Ends every process of the prefix: processes, windows, atoms and mappings go with them.
qm_wine_reset() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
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
    qm_wine_reset
    if [ "$QM_FAILURES" -ne 0 ]; then
        echo "$QM_FAILURES check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
