#!/usr/bin/env bash
# The one test command: installs what is missing (as root, from Debian's packages), builds both
# presets and runs every tier: the native unit tests, the fuzz smoke runs and the Wine tier.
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

echo "== win64: configure, build, Wine tier"
cmake --preset win64 >/dev/null
cmake --build --preset win64
ctest --preset win64
