#!/usr/bin/env bash
# quillmere-check.exe under Wine reads a configuration through Windows' own profile calls and must
# print exactly what the native checker prints over our own profile reader for the same file: the
# sample configuration and a file full of the mistakes users make, as text and as JSON, with the
# same exit code. The Windows console text ends its lines with CR LF and the native text with LF,
# so the Windows output must be the native output with a CR put before every LF, and nothing else,
# but for the driver's section: the native checker has no driver to ask, while the Windows one
# asks the stand-in library beside it, whose devices (none set) have everything, so the exit
# codes stay the same.
source "$(dirname "$0")/lib/common.sh"

native=${QM_NATIVE_CHECK:-$QM_SOURCE/build/native/bin/quillmere-check}
if [ ! -x "$native" ]; then
    qm_fail "no native checker at $native: build the native preset first (scripts/test.sh does)"
    qm_finish
fi

dir=$(qm_case_dir check_matches_native)
cp "$QM_SOURCE/examples/Quillmere.ini" "$dir/Quillmere.ini"
cp "$QM_SOURCE/tests/check/faulty.ini" "$dir/faulty.ini"
# The checker and the library in the case's folder: the stand-in journals beside itself.
cp "$QM_BIN/quillmere-check.exe" "$QM_BIN/vJoyInterface.dll" "$dir/"
cd "$dir"

# strip_driver FILE: FILE without the driver's section: in text from its heading to the blank line
# after it, in JSON its member, one line or from its first line to its last, "  ]},".
strip_driver() {
    python3 - "$1" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().decode("ascii").split("\n")
out, skip = [], None
for line in lines:
    bare = line.rstrip("\r")
    if skip is None and bare == "Driver":
        skip = ""
    elif skip is None and bare.startswith('  "driver": '):
        if bare.endswith("},"):
            continue
        skip = "  ]},"
    elif skip is not None:
        if bare == skip:
            skip = None
        continue
    else:
        out.append(line)
sys.stdout.write("\n".join(out))
PY
}

# Both run in the case folder on the file's bare name, so both print the same name.
compare() {  # compare WHAT EXPECTED_EXIT ARGS...
    local what=$1 expected=$2 rc_native=0 rc_wine=0
    shift 2
    "$native" "$@" >"$what.native" || rc_native=$?
    wine quillmere-check.exe "$@" >"$what.wine" 2>"$what.stderr" || rc_wine=$?
    qm_expect_eq "$what: native exit code" "$rc_native" "$expected"
    qm_expect_eq "$what: Windows exit code" "$rc_wine" "$expected"
    sed 's/$/\r/' "$what.native" >"$what.crlf"
    qm_expect_file_eq "$what: Windows output against the native output, the driver's section left out" \
        <(strip_driver "$what.wine") <(strip_driver "$what.crlf")
}

compare example.text 0 Quillmere.ini
compare example.json 0 --json Quillmere.ini
compare faulty.text 1 faulty.ini
compare faulty.json 1 --json faulty.ini
compare missing.text 2 missing.ini
# The faulty sample in UTF-16 with its byte-order mark, which Windows' profile calls read as text:
# the same findings as in ANSI, and a line saying the file is UTF-16.
python3 -c 'import sys; d = open(sys.argv[1], "rb").read().decode("ascii"); open(sys.argv[2], "wb").write(b"\xff\xfe" + d.encode("utf-16-le"))' \
    faulty.ini utf16.ini
compare utf16.text 1 utf16.ini
compare utf16.json 1 --json utf16.ini
grep -q "the file is UTF-16 text" utf16.text.wine || qm_fail "the UTF-16 file's output does not say it is UTF-16"
qm_expect_file_eq "UTF-16 findings against the ANSI file's" <(tail -n +5 utf16.text.wine) <(tail -n +3 faulty.text.wine)
grep -q 'faulty.ini' faulty.text.wine || qm_fail "the faulty sample's output does not name the file"
# The Windows checker asked the library beside it; the native one says it asked nothing.
grep -q "^  device 1: free; axes X Y Z R U V S T, 128 buttons" example.text.wine ||
    qm_fail "the Windows checker did not ask the stand-in driver beside it"
grep -q "^  not asked: " example.text.native || qm_fail "the native checker does not say it asked no driver"
python3 -m json.tool example.json.wine >/dev/null || qm_fail "the Windows checker's JSON does not parse"
grep -q 'skipped: the offset reads as 0, the x of 0x ends it' faulty.text.wine ||
    qm_fail "the faulty sample's output lacks the verdict of its 0x offset"

# The check leaves the file as it was.
qm_expect_file_eq "faulty.ini after the check" faulty.ini "$QM_SOURCE/tests/check/faulty.ini"

# Without a file the checker reads Quillmere.ini beside itself, the file Quillmere.exe there reads,
# not one named after itself; it names the file in full, then says what it says of that file.
rc=0
wine "$dir/quillmere-check.exe" >default.wine 2>default.stderr || rc=$?
qm_expect_eq "default file: exit code" "$rc" 0
first=$(head -1 default.wine | tr -d '\r')
qm_expect_eq "default file: the file named" "$first" "Checking $(qm_winpath "$dir/Quillmere.ini")"
qm_expect_file_eq "default file: the findings" <(tail -n +2 default.wine) <(tail -n +2 example.text.wine)
qm_finish
