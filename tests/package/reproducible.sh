#!/usr/bin/env bash
# The release is reproducible: scripts/package.sh run on the same sources in this folder and in a
# second one (another path, another length) gives zips byte for byte equal, and no program in them
# holds a path of either folder. Slow (a second Release build of both presets' shipped programs
# from scratch), so scripts/test.sh runs it once, at the end.
#   tests/package/reproducible.sh [PRESET...]   default: win64 win32
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
presets=("$@")
[ ${#presets[@]} -ne 0 ] || presets=(win64 win32)
# Both runs date the zips' entries from the same commit.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

# The first run here, on this folder's builds (nothing to build after scripts/test.sh's), the
# second from scratch in another folder.
bash scripts/package.sh "${presets[@]}"
second=$root/build/reproducible/a-second-folder-of-the-same-sources
rm -rf "$second"
mkdir -p "$second"
# The sources as they stand: what git tracks or would track, nothing ignored (no build, no dist).
git ls-files -z --cached --others --exclude-standard | python3 -c '
import os, shutil, sys
to = sys.argv[1]
for name in sys.stdin.buffer.read().decode().split("\0"):
    if name and os.path.isfile(name):
        os.makedirs(os.path.join(to, os.path.dirname(name)), exist_ok=True)
        shutil.copy2(name, os.path.join(to, name))
' "$second"
bash "$second/scripts/package.sh" "${presets[@]}"

failures=0
version=$(cat "$second/build/${presets[0]}/version.txt")
for preset in "${presets[@]}"; do
    name=Quillmere-$version-$preset.zip
    a=$root/dist/$name
    b=$second/dist/$name
    [ -f "$a" ] || { echo "FAIL: no $a (run scripts/package.sh first)" >&2; failures=$((failures + 1)); continue; }
    echo "$name: $(stat -c %s "$a") bytes"
    echo "  first run  $(sha256sum "$a" | cut -d' ' -f1)  $root"
    echo "  second run $(sha256sum "$b" | cut -d' ' -f1)  $second"
    if ! cmp "$a" "$b"; then
        echo "FAIL: $name differs between the two folders" >&2
        python3 - "$a" "$b" <<'PY' >&2
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:])
for x, y in zip(a.infolist(), b.infolist()):
    if (x.filename, x.date_time, x.CRC) != (y.filename, y.date_time, y.CRC):
        print("  %s %s %08x | %s %s %08x" % (x.filename, x.date_time, x.CRC, y.filename, y.date_time, y.CRC))
PY
        failures=$((failures + 1))
    fi
    unpacked=$(mktemp -d)
    python3 -m zipfile -e "$b" "$unpacked"
    for exe in "$unpacked"/*.exe; do
        # $second lies under $root, so one look for $root finds either folder.
        if strings -a "$exe" | grep -F -e "$root" -e "/build/$preset"; then
            echo "FAIL: $(basename "$exe") in $name holds a path of the build machine" >&2
            failures=$((failures + 1))
        fi
    done
    rm -rf "$unpacked"
done
[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
