#!/usr/bin/env python3
"""The cycle against its floor, and the poll tick with each option, side by side in one table.

    python3 bench/side_by_side.py [BUILD_DIR] [--cycles N] [--repetitions R]

BUILD_DIR is a build of the bench preset (build/bench by default). Two runs of bench_feeder:
one under callgrind (--profile-cycles=N, each case's instructions counted through its own
out-of-line function: exact and repeatable), then one of Google Benchmark (the CPU time per
cycle, the median of R repetitions: the machine's load shows in it). Prints one row per case.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

CASES = [  # (row, program's case, floor's case or None)
    ("unchanged", "ClientUnchanged", "FloorUnchanged"),
    ("some changing", "ClientSomeChanging", "FloorSomeChanging"),
    ("tick, both options off", "TickOptionsOff", None),
    ("tick, TimingReport=10", "TickTimingReport", None),
    ("tick, TrayIcon=Yes", "TickTrayIcon", None),
]


def count_instructions(binary, cycles):
    """Instructions per cycle of each Profile*Cycles function, from one callgrind run."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=*Profile*Cycles*",
                              "--callgrind-out-file=" + out, binary, "--profile-cycles=%d" % cycles],
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("side_by_side: bench_feeder --profile-cycles failed:\n" + run.stdout + run.stderr)
        annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", out],
                                   capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in annotated.splitlines():
        found = re.match(r"\s*([\d,]+) .*Profile(\w+)Cycles\(int\)", line)
        if found:
            counts[found.group(2)] = int(found.group(1).replace(",", "")) / cycles
    return counts


def time_cases(binary, repetitions):
    """CPU time per cycle of each benchmark, the median of the repetitions, in ns."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "times.json")
        run = subprocess.run([binary, "--benchmark_filter=^BM_(Client|Floor)(Unchanged|SomeChanging)$|^BM_Tick",
                              "--benchmark_repetitions=%d" % repetitions,
                              "--benchmark_report_aggregates_only=true",
                              "--benchmark_out=" + out, "--benchmark_out_format=json"],
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("side_by_side: bench_feeder failed:\n" + run.stderr)
        with open(out) as f:
            document = json.load(f)
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    times = {}
    for b in document["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit("side_by_side: %s: %s" % (b["name"], b.get("error_message", "failed")))
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        times[b["run_name"][len("BM_"):]] = b["cpu_time"] * scale[b["time_unit"]]
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/bench")
    parser.add_argument("--cycles", type=int, default=1000)
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    binary = os.path.join(args.build, "bin", "bench_feeder")
    instructions = count_instructions(binary, args.cycles)
    times = time_cases(binary, args.repetitions)

    print("| case | program: instructions | floor | ratio | program: CPU time | floor | ratio |")
    print("|---|---|---|---|---|---|---|")
    for row, program, floor in CASES:
        pi, pt = instructions[program], times[program]
        if floor is None:
            print("| %s | %s | | | %.0f ns | | |" % (row, format(round(pi), ","), pt))
            continue
        fi, ft = instructions[floor], times[floor]
        print("| %s | %s | %s | %.3f | %.0f ns | %.0f ns | %.2f |"
              % (row, format(round(pi), ","), format(round(fi), ","), pi / fi, pt, ft, pt / ft))
    off = instructions["TickOptionsOff"]
    for option in ("TimingReport", "TrayIcon"):
        print("%s adds %s instructions and %.0f ns a tick" % (option, format(round(instructions["Tick" + option] - off), ","),
                                                         times["Tick" + option] - times["TickOptionsOff"]))


if __name__ == "__main__":
    main()
