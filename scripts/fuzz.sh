#!/usr/bin/env bash
# libFuzzer targets (clang, native, sanitizers on) for the code that reads untrusted input.
#   fuzz.sh smoke              builds every fuzz/*_fuzz.cpp and runs each a few seconds on its
#                              corpus fuzz/corpus/NAME/; exits non-zero on any crash
#   fuzz.sh run NAME SECONDS   one target for longer; new inputs go to build/fuzz/NAME-corpus/
# A target links the system's subsystems below the shell (cmake/subsystems.txt, the list the
# build reads) and the fakes of the Win32 subset.
set -euo pipefail
cd "$(dirname "$0")/.."

# The subsystems in their build order, less the shell: the program's top, WinMain and all.
mapfile -t areas < <(awk '!/^#/ && NF && $1 != "shell" {print $1}' cmake/subsystems.txt)
[ "${#areas[@]}" -gt 0 ] || { echo "fuzz.sh: no subsystems in cmake/subsystems.txt" >&2; exit 1; }

out=build/fuzz
smoke_seconds=${QM_FUZZ_SMOKE_SECONDS:-5}
# Inputs up to 20000 bytes: past every fixed size the code keeps (the request block's 16384 bytes)
# and past thousands of the checker's lines, which libFuzzer would otherwise never reach: it caps
# an input at the largest seed's length.
max_len=${QM_FUZZ_MAX_LEN:-20000}
# AddressSanitizer keeps freed memory unused for a while to catch a use after free; by default up
# to 256 MiB of it, which a target that frees a lot holds on to for good. 16 MiB keeps the memory
# of a run bounded and still catches a use soon after the free.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

build_target() {  # build_target NAME: leaves $out/NAME
    local name=$1 sources=()
    for area in "${areas[@]}"; do
        local found=(src/"$area"/*.cpp)
        [ -e "${found[0]}" ] || { echo "fuzz.sh: subsystem $area has no sources in src/$area/" >&2; exit 1; }
        sources+=("${found[@]}")
    done
    mkdir -p "$out"
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -Isrc -Itests/fakes -Itools/simhost "fuzz/${name}_fuzz.cpp" "${sources[@]}" tests/fakes/*.cpp \
        tools/simhost/serve_block.cpp -o "$out/$name"
}

run_target() {  # run_target NAME SECONDS: the repo corpus is read, new finds land in the work folder
    local name=$1 seconds=$2 work="$out/$1-corpus"
    mkdir -p "$work" "fuzz/corpus/$name"
    "$out/$name" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$out/$name-" \
        "$work" "fuzz/corpus/$name"
}

case "${1:-}" in
smoke)
    targets=(fuzz/*_fuzz.cpp)
    [ -e "${targets[0]}" ] || { echo "fuzz.sh: no fuzz targets (fuzz/*_fuzz.cpp)" >&2; exit 1; }
    for source in "${targets[@]}"; do
        name=$(basename "$source" _fuzz.cpp)
        echo "== fuzz $name: ${smoke_seconds}s"
        build_target "$name"
        run_target "$name" "$smoke_seconds" 2>"$out/$name-smoke.log" || {
            tail -40 "$out/$name-smoke.log" >&2
            echo "fuzz $name: crash (log $out/$name-smoke.log)" >&2
            exit 1
        }
        grep -E '^stat::number_of_executed_units|cov:' "$out/$name-smoke.log" | tail -2
    done
    ;;
run)
    name=${2:?NAME}
    seconds=${3:?SECONDS}
    build_target "$name"
    run_target "$name" "$seconds"
    ;;
*)
    echo "usage: fuzz.sh smoke | run NAME SECONDS" >&2
    exit 2
    ;;
esac
