#!/usr/bin/env bash
# The one test command: installs what is missing (as root, from Debian's packages), builds the
# presets and runs every tier: the native unit tests, the fuzz smoke runs, the Wine tier of each
# Windows build with its release zip, and the release's reproducibility.
# Every tier runs even when one before it failed, so that one run shows all that is wrong; each
# ends with a line saying how it went, and the command exits non-zero if any tier failed.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib/ensure-packages.sh
source scripts/lib/ensure-packages.sh
ensure_packages

tier_native() {
    cmake --preset native >/dev/null
    cmake --build --preset native
    ctest --preset native
}

tier_fuzz() {
    bash scripts/fuzz.sh smoke
}

# Both Windows builds before either Wine tier: each tier's cross case runs its program against
# the other build's stand-in simulator. Each tier ends with its release zip's tests.
tier_build_win64() {
    cmake --preset win64 >/dev/null
    cmake --build --preset win64
}

tier_build_win32() {
    cmake --preset win32 >/dev/null
    cmake --build --preset win32
}

tier_wine64() {
    ctest --preset win64
}

tier_wine32() {
    if qm_runs_32bit_code; then
        ctest --preset win32
    else
        echo "SKIPPED: the 32-bit Wine tier; this machine cannot run 32-bit code. Only the zip's imports and manifests and the stand-in's exports:"
        ctest --preset win32 -R '^wine32\.package\.(make|imports|driver_exports|manifest)$'
    fi
}

tier_reproducible() {
    bash tests/package/reproducible.sh
}

QM_TIER_LINES=()
QM_TIERS_FAILED=0

# run_tier FUNCTION TITLE: runs one tier in a subshell of its own with `set -e` in force there (a
# failing command ends that tier only) and notes how it went.
run_tier() {
    local rc=0 started=$SECONDS
    echo "== $2"
    set +e
    (set -e; "$1")
    rc=$?
    set -e
    if [ "$rc" -eq 0 ]; then
        QM_TIER_LINES+=("PASSED  $2 ($((SECONDS - started)) s)")
    else
        QM_TIER_LINES+=("FAILED  $2 (exit code $rc, $((SECONDS - started)) s)")
        QM_TIERS_FAILED=$((QM_TIERS_FAILED + 1))
    fi
    echo "${QM_TIER_LINES[-1]}"
}

run_tier tier_native "native: configure, build, unit tests"
run_tier tier_fuzz "fuzz smoke runs"
run_tier tier_build_win64 "win64: configure, build"
run_tier tier_build_win32 "win32: configure, build"
run_tier tier_wine64 "win64: Wine tier (wine.*), release zip"
run_tier tier_wine32 "win32: Wine tier (wine32.*), release zip"
run_tier tier_reproducible "release: the same zips from a second folder"

echo "== every tier"
printf '%s\n' "${QM_TIER_LINES[@]}"
if [ "$QM_TIERS_FAILED" -ne 0 ]; then
    echo "$QM_TIERS_FAILED tier(s) failed"
    exit 1
fi
