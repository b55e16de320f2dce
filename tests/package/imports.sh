#!/usr/bin/env bash
# Every program in the release zip needs nothing but Windows itself: the DLLs it imports (objdump
# -p) are all system libraries, none of the compiler's runtime (libstdc++, libgcc, libwinpthread),
# and each is built for the zip's bitness. Prints the import list of each program.
#   imports.sh ZIP PRESET
set -euo pipefail
zip=${1:?zip}
preset=${2:?win64 or win32}
[ -f "$zip" ] || { echo "FAIL: no $zip (scripts/package.sh makes it)" >&2; exit 1; }
case "$preset" in
win64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 ;;
win32) objdump=i686-w64-mingw32-objdump format=pei-i386 ;;
*) echo "unknown preset $preset" >&2; exit 2 ;;
esac
# The libraries of Windows itself a program of this project may use; anything else must be added
# here on purpose, after checking it ships with every supported Windows.
system="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll comctl32.dll comdlg32.dll
ole32.dll oleaut32.dll version.dll msvcrt.dll ws2_32.dll shlwapi.dll winmm.dll"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m zipfile -e "$zip" "$work"
failures=0
exes=$(cd "$work" && ls -- *.exe *.dll 2>/dev/null || true)
[ -n "$exes" ] || { echo "FAIL: no program in $zip" >&2; exit 1; }
for exe in $exes; do
    dump=$("$objdump" -p "$work/$exe")
    got_format=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$dump" | head -1)
    if [ "$got_format" != "$format" ]; then
        echo "FAIL: $exe is $got_format, expected $format" >&2
        failures=$((failures + 1))
    fi
    dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
    echo "$exe ($got_format) imports: $(tr '\n' ' ' <<<"$dlls")"
    [ -n "$dlls" ] || { echo "FAIL: $exe imports nothing, which no Windows program does" >&2; failures=$((failures + 1)); }
    for dll in $dlls; do
        lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
        if ! grep -qw -- "$lower" <<<"$system"; then
            echo "FAIL: $exe imports $dll, which is not part of Windows" >&2
            failures=$((failures + 1))
        fi
    done
done
[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
