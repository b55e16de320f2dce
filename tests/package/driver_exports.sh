#!/usr/bin/env bash
# The stand-in driver library that the package test adds beside the packaged program exports
# exactly the names the program looks up with GetProcAddress (the list DRIVER_FUNCTIONS in
# src/feeder/driver.h), undecorated on either bitness: a stdcall export on i686 would be named
# _Name@4, the program would find none of them and report the driver as not enabled. The build of
# an older library (second argument `required`) exports the list's required functions alone.
#   driver_exports.sh DLL PRESET [all|required]
set -euo pipefail
dll=${1:?dll}
preset=${2:?win64 or win32}
which=${3:-all}
case "$preset" in
win64) objdump=x86_64-w64-mingw32-objdump ;;
win32) objdump=i686-w64-mingw32-objdump ;;
*) echo "unknown preset $preset" >&2; exit 2 ;;
esac
case "$which" in all | required) ;; *) echo "unknown selection $which" >&2; exit 2 ;; esac
source=$(cd "$(dirname "$0")/../.." && pwd)/src/feeder/driver.h
got=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | sort)
wanted=$(python3 - "$source" "$which" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
# The list's lines, "X(name, need, result, parameters...)", up to the first line without a backslash.
block = re.search(r"#define DRIVER_FUNCTIONS\(X\)((?:[^\n]*\\\n)*[^\n]*)", text)
entries = re.findall(r"\bX\((\w+),\s*(\w+)", block.group(1)) if block else []
names = [name for name, need in entries if sys.argv[2] == "all" or need == "kDriverRequired"]
print("\n".join(sorted(names)))
PY
)
echo "exports of $(basename "$dll") ($preset, $which): $(tr '\n' ' ' <<<"$got")"
if [ "$(wc -l <<<"$wanted")" -lt 6 ] || [ "$got" != "$wanted" ]; then
    echo "FAIL: expected exactly: $(tr '\n' ' ' <<<"$wanted")" >&2
    exit 1
fi
echo "all checks passed"
