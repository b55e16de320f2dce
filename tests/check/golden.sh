#!/usr/bin/env bash
# The native checker's whole output, held against what it must print:
#   golden.sh CHECKER           the faulty sample against faulty.expected and faulty.json.expected,
#                               and the README's worked example against the output the README shows
#                               (but for the driver's section)
#   golden.sh CHECKER update    rewrites the two .expected files from the checker (read the diff!)
# The Wine tier holds quillmere-check.exe against this same native output (tests/e2e/).
set -euo pipefail
checker=$(cd "$(dirname "${1:?checker}")" && pwd)/$(basename "$1")
mode=${2:-check}
here=$(cd "$(dirname "$0")" && pwd)
readme="$here/../../README.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Run in a folder of their own on bare names, so the output names the files as the user would.
cp "$here/faulty.ini" "$work/faulty.ini"
rc=0
(cd "$work" && "$checker" faulty.ini >faulty.out) || rc=$?
[ "$rc" -eq 1 ] || { echo "FAIL: the faulty sample gave exit code $rc, not 1" >&2; failures=$((failures + 1)); }
rc=0
(cd "$work" && "$checker" --json faulty.ini >faulty.json.out) || rc=$?
[ "$rc" -eq 1 ] || { echo "FAIL: --json on the faulty sample gave exit code $rc, not 1" >&2; failures=$((failures + 1)); }
python3 -m json.tool "$work/faulty.json.out" >/dev/null ||
    { echo "FAIL: --json does not print JSON" >&2; failures=$((failures + 1)); }

if [ "$mode" = update ]; then
    cp "$work/faulty.out" "$here/faulty.expected"
    cp "$work/faulty.json.out" "$here/faulty.json.expected"
else
    for name in faulty faulty.json; do
        if ! diff -u "$here/$name.expected" "$work/$name.out"; then
            echo "FAIL: $name differs from the expected output" >&2
            failures=$((failures + 1))
        fi
    done
fi

# The README shows the checker's output for its worked example: it must be what the checker prints.
python3 - "$readme" "$work" <<'PY'
import sys
text = open(sys.argv[1]).read()
at = text.index("The worked example")
begin = text.index("```\n", at) + 4
open(sys.argv[2] + "/Quillmere.ini", "w").write(text[begin:text.index("```", begin)])
at = text.index("$ quillmere-check Quillmere.ini\n") + len("$ quillmere-check Quillmere.ini\n")
open(sys.argv[2] + "/readme.expected", "w").write(text[at:text.index("```", at)])
PY
(cd "$work" && "$checker" Quillmere.ini >readme.full) || true
# The README leaves out the driver's section, which says what the driver of the machine it runs on
# has: from its heading to the blank line after it.
sed '/^Driver$/,/^$/d' "$work/readme.full" >"$work/readme.out"
if ! diff -u "$work/readme.expected" "$work/readme.out"; then
    echo "FAIL: the README's example output is not what the checker prints" >&2
    failures=$((failures + 1))
fi
echo "$failures difference(s)"
[ "$failures" -eq 0 ]
