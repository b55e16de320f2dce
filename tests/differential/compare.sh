#!/usr/bin/env bash
# Runs the configuration dump over every sample .ini and compares each result with the sample's
# .expected file.
#   compare.sh native DUMP            the native dump, through our fake profile functions
#   compare.sh wine DUMP.exe STATE    the Windows dump under Wine, through the real ones
#   compare.sh update DUMP            rewrites the .expected files from the native dump
set -euo pipefail
mode=${1:?native, wine or update}
dump=${2:?dump program}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$mode" = wine ]; then
    # shellcheck source=/dev/null
    source "${3:?state folder}/env.sh"
fi

failures=0
count=0
for sample in "$here"/samples/*.ini; do
    name=$(basename "$sample" .ini)
    # Each file is copied first: a load resets the file's attributes, which must not touch the
    # repository's copy.
    cp "$sample" "$work/$name.ini"
    case "$mode" in
    native | update) "$dump" "$work/$name.ini" >"$work/$name.out" ;;
    wine) wine "$dump" "Z:${work//\//\\}\\$name.ini" | tr -d '\r' >"$work/$name.out" ;;
    esac
    count=$((count + 1))
    if [ "$mode" = update ]; then
        cp "$work/$name.out" "$here/samples/$name.expected"
    elif ! diff -u "$here/samples/$name.expected" "$work/$name.out"; then
        echo "FAIL: $name ($mode) differs from the expected table" >&2
        failures=$((failures + 1))
    fi
done
echo "$count samples compared, $failures differ"
[ "$failures" -eq 0 ]
