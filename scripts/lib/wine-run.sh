# A run of the real programs under Wine outside the test tier (the demo, the soak, the latency
# measurement): its own X server and prefix under a state folder, a fresh run folder holding the
# built programs, and an end to both however the script leaves. Sourced; the caller has set
# `set -euo pipefail` and stands in the repository's root.

# qm_wine_run_begin NAME [BIN]: starts Xvfb and the prefix under build/win64/NAME, lays out
# build/win64/NAME/run with the programs from BIN (default $QM_BIN or build/win64/bin), and
# moves into it. Sets QM_ROOT (the repository) and QM_RUN_STATE.
qm_wine_run_begin() {
    QM_ROOT=$(pwd)
    QM_RUN_STATE=$QM_ROOT/build/win64/$1
    local bin
    bin=$(cd "${2:-${QM_BIN:-build/win64/bin}}" && pwd)
    bash "$QM_ROOT/tests/e2e/lib/wine_env.sh" setup "$QM_RUN_STATE" >/dev/null
    trap qm_wine_run_end EXIT
    # shellcheck source=/dev/null
    source "$QM_RUN_STATE/env.sh"
    rm -rf "$QM_RUN_STATE/run"
    mkdir -p "$QM_RUN_STATE/run"
    cp "$bin"/{Quillmere.exe,vJoyInterface.dll,simhost.exe,wintest.exe} "$QM_RUN_STATE/run/"
    cd "$QM_RUN_STATE/run"
}

# Ends what the run started: a process the caller registered in QM_RUN_EXTRA_PID (a tail, say),
# every Wine process of the prefix, and the X server. Absolute paths: it runs from the run folder.
qm_wine_run_end() {
    if [ -n "${QM_RUN_EXTRA_PID:-}" ]; then
        kill "$QM_RUN_EXTRA_PID" 2>/dev/null || true
    fi
    bash "$QM_ROOT/tests/e2e/lib/wine_env.sh" cleanup "$QM_RUN_STATE" >/dev/null 2>&1 || true
}
