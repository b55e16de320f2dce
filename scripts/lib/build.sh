# Builds what a script runs, so that every script works on a clean clone: a run of the programs
# builds them, and a run of a Wine tier builds everything that tier's tests use, which is more than
# its own preset. Sourced; the caller stands in the repository's root. A build that is up to date
# costs a second or two.

# qm_build_preset PRESET [TARGET...]: configures PRESET and builds it whole, or only TARGETs. The
# build's output is kept back unless it fails: then its end is shown and the call fails.
qm_build_preset() {
    local preset=$1 log rc=0
    shift
    log=$(mktemp)
    {
        cmake --preset "$preset" &&
            if [ $# -gt 0 ]; then
                cmake --build --preset "$preset" --target "$@"
            else
                cmake --build --preset "$preset"
            fi
    } >"$log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "building the $preset preset${1:+ ($*)} failed" >&2
    fi
    rm -f "$log"
    return "$rc"
}

# qm_build_wine_tier PRESET: what `ctest --preset PRESET` (win64 or win32) uses: that build; the
# native quillmere-check, whose output the Windows checker's is held against
# (check_matches_native); and the other Windows build's stand-in simulator and driver library,
# which the cross cases put beside this build's program.
qm_build_wine_tier() {
    local other
    case $1 in
    win64) other=win32 ;;
    win32) other=win64 ;;
    *)
        echo "qm_build_wine_tier: no Wine tier for the preset [$1]" >&2
        return 2
        ;;
    esac
    echo "== building for the $1 Wine tier: $1, native quillmere-check, $other stand-ins"
    qm_build_preset "$1" &&
        qm_build_preset native quillmere-check &&
        qm_build_preset "$other" simhost fakedriver
}
