#!/usr/bin/env bash
# The one test command: installs what is missing (as root, from Debian's packages), builds the
# presets and runs every tier: the native unit tests, the fuzz smoke runs, the Wine tier of each
# Windows build with its release zip, and the release's reproducibility.
# Every tier runs even when one before it failed, so that one run shows all that is wrong; each
# ends with a line saying how it went (PASSED, FAILED, or SKIPPED with what it left out and why),
# and the command exits non-zero if any tier failed.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib/ensure-packages.sh
source scripts/lib/ensure-packages.sh
ensure_packages
# shellcheck source=scripts/lib/tiers.sh
source scripts/lib/tiers.sh

tier_native() {
    cmake --preset native >/dev/null
    cmake --build --preset native
    qm_tier_ctest --preset native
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
    qm_tier_ctest --preset win64
}

tier_wine32() {
    if qm_runs_32bit_code; then
        qm_tier_ctest --preset win32
    else
        qm_tier_skipped "this machine cannot run 32-bit code; ran only the zip's imports/manifests checks and the stand-in's exports"
        qm_tier_ctest --preset win32 -R '^wine32\.package\.(make|imports|driver_exports|manifest)$'
    fi
}

tier_reproducible() {
    bash tests/package/reproducible.sh
}

qm_run_tier tier_native "native: configure, build, unit tests"
qm_run_tier tier_fuzz "fuzz smoke runs"
qm_run_tier tier_build_win64 "win64: configure, build"
qm_run_tier tier_build_win32 "win32: configure, build"
qm_run_tier tier_wine64 "win64: Wine tier (wine.*), release zip"
qm_run_tier tier_wine32 "win32: Wine tier (wine32.*), release zip"
qm_run_tier tier_reproducible "release: the same zips from a second folder"

qm_tier_summary
