#!/usr/bin/env bash
# Builds the release: for each Windows preset (default both, win64 and win32) the shipped programs
# in Release, then dist/Quillmere-<version>-<preset>.zip holding them, the commented sample
# Quillmere.ini, README.txt for Windows users (made here from README.md's sections for the user,
# its one source), LICENSE and SHA256SUMS. Prints each zip's size and SHA-256.
#
#   scripts/package.sh [PRESET...]
#
# The zips are the same bytes from any folder and at any time for the same sources: the builds
# write no time or path into the programs (cmake/shipped.cmake), and the zip's entries are sorted
# and dated SOURCE_DATE_EPOCH, by default the time of the last commit.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib/ensure-packages.sh
source scripts/lib/ensure-packages.sh
ensure_packages

presets=("$@")
[ ${#presets[@]} -ne 0 ] || presets=(win64 win32)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        { echo "package.sh: not a git checkout; set SOURCE_DATE_EPOCH" >&2; exit 2; }
fi

mkdir -p dist
for preset in "${presets[@]}"; do
    case "$preset" in
    win64 | win32) ;;
    *) echo "package.sh: no Windows preset $preset (win64 or win32)" >&2; exit 2 ;;
    esac
    echo "== $preset: configure, build the shipped programs (Release)"
    cmake --preset "$preset" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build --preset "$preset" --target shipped
    build=build/$preset
    version=$(cat "$build/version.txt")
    zip=dist/Quillmere-$version-$preset.zip
    entries=()
    while read -r exe; do
        [ -n "$exe" ] && entries+=("$exe=$build/bin/$exe")
    done <"$build/shipped.txt"
    python3 packaging/readme-txt.py README.md "$build/README.txt"
    entries+=(
        "Quillmere.ini=examples/Quillmere.ini:crlf"
        "README.txt=$build/README.txt:crlf"
        "LICENSE=LICENSE:crlf"
    )
    rm -f "$zip"
    python3 scripts/lib/make-zip.py "$zip" "$SOURCE_DATE_EPOCH" "${entries[@]}"
    echo "$zip: $(stat -c %s "$zip") bytes, SHA-256 $(sha256sum "$zip" | cut -d' ' -f1)"
done
