# A run of the real programs under Wine outside the test tier (the demo, the soak, the latency
# measurement): its own X server and prefix under a state folder (tests/e2e/lib/wine_env.sh, as
# the Wine tier's fixtures), a fresh run folder holding the built programs, the host, the box
# watcher and the program started and stopped by the Wine tier's own helpers
# (tests/e2e/lib/program.sh), and an end to all of it however the script leaves. Sourced; the
# caller has set `set -euo pipefail` and stands in the repository's root.

# shellcheck source=tests/e2e/lib/program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/lib/program.sh"
# shellcheck source=scripts/lib/build.sh
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"

QM_FAILURES=0

# What the helpers report when something they waited for did not come: printed at once, and the
# run then ends with a non-zero status however its own checks went.
qm_fail() {
    echo "FAIL: $*" >&2
    QM_FAILURES=$((QM_FAILURES + 1))
}

# qm_wine_run_begin NAME [BIN]: starts Xvfb and the prefix under build/win64/NAME, lays out
# build/win64/NAME/run with the programs from BIN (default $QM_BIN, else this tree's win64 build,
# built first), and moves into it. Sets QM_ROOT (the repository), QM_BIN, QM_RUN_STATE and QM_RUN
# (the run folder).
qm_wine_run_begin() {
    QM_ROOT=$(pwd)
    QM_RUN_STATE=$QM_ROOT/build/win64/$1
    QM_RUN=$QM_RUN_STATE/run
    if [ -z "${2:-${QM_BIN:-}}" ]; then
        echo "== building the win64 preset"
        qm_build_preset win64
    fi
    QM_BIN=$(cd "${2:-${QM_BIN:-build/win64/bin}}" && pwd)
    trap qm_wine_run_end EXIT
    trap 'exit 130' INT TERM
    bash "$QM_ROOT/tests/e2e/lib/wine_env.sh" setup "$QM_RUN_STATE" >/dev/null
    # shellcheck source=/dev/null
    source "$QM_RUN_STATE/env.sh"
    rm -rf "$QM_RUN"
    mkdir -p "$QM_RUN"
    qm_lay_out_programs "$QM_RUN"
    cd "$QM_RUN"
}

# Ends what the run started: a process the caller registered in QM_RUN_EXTRA_PID (a tail, say),
# the host, watcher and program, every Wine process of the prefix, and the X server. Absolute
# paths: it runs from the run folder. A failure the helpers reported makes the status non-zero.
qm_wine_run_end() {
    local rc=$?
    trap - EXIT INT TERM
    if [ -n "${QM_RUN_EXTRA_PID:-}" ]; then
        kill "$QM_RUN_EXTRA_PID" 2>/dev/null || true
    fi
    qm_end_started
    bash "$QM_ROOT/tests/e2e/lib/wine_env.sh" cleanup "$QM_RUN_STATE" >/dev/null 2>&1 || true
    if [ "$rc" -eq 0 ] && [ "$QM_FAILURES" -ne 0 ]; then
        echo "$QM_FAILURES failure(s) in the run" >&2
        rc=1
    fi
    exit "$rc"
}
