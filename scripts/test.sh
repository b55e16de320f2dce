#!/usr/bin/env bash
# The one test command: installs what is missing (as root, from Debian's packages), builds the
# presets and runs every tier: the native unit tests, the fuzz smoke runs, the Wine tier of each
# Windows build with its release zip, and the release's reproducibility.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib/ensure-packages.sh
source scripts/lib/ensure-packages.sh
ensure_packages

echo "== native: configure, build, unit tests"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

echo "== fuzz smoke runs"
bash scripts/fuzz.sh smoke

# Both Windows builds before either Wine tier: each tier's cross case runs its program against
# the other build's stand-in simulator. Each tier ends with its release zip's tests.
echo "== win64 and win32: configure, build"
cmake --preset win64 >/dev/null
cmake --build --preset win64
cmake --preset win32 >/dev/null
cmake --build --preset win32

echo "== win64: Wine tier (wine.*), release zip"
ctest --preset win64

echo "== win32: Wine tier (wine32.*), release zip"
if qm_runs_32bit_code; then
    ctest --preset win32
else
    echo "SKIPPED: the 32-bit Wine tier; this machine cannot run 32-bit code. Only the zip's imports and the stand-in's exports:"
    ctest --preset win32 -R '^wine32\.package\.(make|imports|driver_exports)$'
fi

echo "== release: the same zips from a second folder"
bash tests/package/reproducible.sh
