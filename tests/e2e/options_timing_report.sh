#!/usr/bin/env bash
# [Options] TimingReport=10 under Wine: the program writes a timing line every 10 s, and each
# line's figures are held against the stand-in driver's journal of the same run. The simulator
# ramps device 1's axis all the way, so every report differs from the one before and every cycle
# leaves one batch of change lines in the log: the batches between two timing lines are the cycles
# of the later line's window, and the k-th batch is the k-th UpdateVJD of the journal. Every bound
# comes from the run's own journal (what the driver saw, and when), none from a rate measured on
# a quiet machine.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case options_timing_report)
printf '[Joystick1]\r\nX=3000,-2,0,-16384,16383\r\n[Options]\r\nTimingReport=10\r\n' >"$dir/Quillmere.ini"
# 32767 steps over 300 s: at least two between cycles 25 ms apart, for longer than any run lasts.
printf 'at 0 ramp 3000 2 -16384 16383 300000\n' >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt --from-first-request
qm_watch_boxes "$dir" 0
qm_start_program "$dir"
qm_wait "$dir" 120 "two timing lines" 'sum(t.startswith("Timing ") for t in texts) >= 2'
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_stop_host "$dir"
qm_expect_no_boxes "$dir"

qm_python "$dir" <<'PY'
from qm_case import *

# The log in order: each timing line with the number of batches (cycles) before it.
data = open(os.path.join(d, "Quillmere.log"), "rb").read().decode("latin-1")
batches, lines = 0, []
for line in data.split("\n")[:-1]:
    if line == "":
        batches += 1
        continue
    m = STAMPED.match(line.rstrip("\r"))
    if m and m.group(1).startswith("Timing "):
        figures = parse_timing(m.group(1))
        assert figures, "not a timing line as the program writes one: %r" % m.group(1)
        lines.append((batches, figures, m.group(1)))
assert len(lines) >= 2, "%d timing lines" % len(lines)
for _, _, text in lines:
    print(text)

# Journal indexes: each pass begins with vJoyEnabled (one device configured: one a poll tick, no
# box held any); each cycle ends with device 1's UpdateVJD.
updates = [i for i, c in enumerate(calls) if c[1] == "UpdateVJD" and c[2] == 1]
passes = [i for i, c in enumerate(calls) if c[1] == "vJoyEnabled"]
# A report the same as the one before leaves no batch. The ramp moves a step every 9 ms, but two
# exchanges can be answered closer together than that on a loaded machine (a slow one, then the
# next tick's right behind it), and then both read the same value.
reports = [calls[i][4] for i in updates]
changed = [k for k in range(len(updates)) if k == 0 or reports[k] != reports[k - 1]]
assert len(changed) == batches, "%d changed reports of device 1 against %d batches of change lines" % (
    len(changed), batches)

def end_range(b):
    """The cycles before a line written after |b| batches: from the b-th changed report on, up to
    the next changed one (an unchanged report between the two may come before or after it)."""
    return (changed[b - 1] + 1 if b > 0 else 0), (changed[b] if b < len(changed) else len(updates))
# The journal's stamps are the tick count's milliseconds; its coarsest step seen in this run is
# the slack of each stamp.
stamps = [c[0] for c in calls]
slack = max(1, min((b - a for a, b in zip(stamps, stamps[1:]) if b > a), default=1))

longest_pass_gap = max(calls[b][0] - calls[a][0] for a, b in zip(passes, passes[1:]))

def pass_of(index):
    """The pass a call belongs to: the last one begun before it."""
    return max(p for p in passes if p <= index)

def cycle_bounds(k):
    """Cycle k's start: after its pass began, before its report reached the driver."""
    return calls[pass_of(updates[k])][0] - slack, calls[updates[k]][0] + slack

def tick_bounds(p):
    """When the tick of pass p reached the window: after the work before it, before the pass."""
    return calls[p - 1][0] - slack, calls[p][0] + slack

def rank(values, percent):
    """As the program and the measuring scripts take it: int(p * n) of n sorted values."""
    return sorted(values)[len(values) * percent // 100]

failures = []
def expect(ok, what):
    if not ok:
        failures.append(what)

first = 0  # the first cycle of the window
for j, (b, f, text) in enumerate(lines):
    label = "line %d (%s)" % (j + 1, text)
    low_end, high_end = end_range(b)
    end = first + f["cycles"] if low_end <= first + f["cycles"] <= high_end else low_end
    window = range(first, end)
    expect(f["seconds"] == 10, "%s: a period of %d s" % (label, f["seconds"]))
    expect(f["cycles"] == len(window), "%s: %d cycles, the journal allows %d..%d reports" % (
        label, f["cycles"], low_end - first, high_end - first))
    if not window:
        first = end
        continue
    # Each gap between cycle starts lies within what its two cycles' bounds allow; so does each
    # order statistic of the gaps (rounded to the millisecond: one more either way).
    gap_cycles = [k for k in window if k > 0]
    lo = [cycle_bounds(k)[0] - cycle_bounds(k - 1)[1] for k in gap_cycles]
    hi = [cycle_bounds(k)[1] - cycle_bounds(k - 1)[0] for k in gap_cycles]
    for name, low, high in (("gapMedian", rank(lo, 50), rank(hi, 50)), ("gapP99", rank(lo, 99), rank(hi, 99)),
                            ("gapLargest", max(lo), max(hi))):
        expect(low - 1 <= f[name] <= high + 1,
               "%s: %s %d ms, the journal allows %d..%d" % (label, name, f[name], low - 1, high + 1))
        print("  line %d: %s %d ms, the journal allows %d..%d" % (j + 1, name, f[name], low - 1, high + 1))
    # The ticks: the passes from the window's first cycle to its last for sure; cycle-less passes
    # at its edges (before its first cycle, after its last) perhaps.
    first_pass, last_pass = pass_of(updates[first]), pass_of(updates[end - 1])
    inside = [p for p in passes if first_pass <= p <= last_pass]
    before = updates[first - 1] if first > 0 else -1
    after = pass_of(updates[end]) if end < len(updates) else len(calls)
    edges = [p for p in passes if before < p < first_pass or last_pass < p < after]
    expect(len(inside) <= f["ticks"] <= len(inside) + len(edges),
           "%s: %d ticks; the journal has %d passes, %d more at the edges" % (label, f["ticks"], len(inside), len(edges)))
    # Late ticks, more than 1.5 periods after the tick before. A tick's arrival is not in the
    # journal, but its pass begins right after it (nothing comes between but a look at the link):
    # the gaps between passes are the ticks' gaps, give or take the stamps' slack at either end.
    band = 2 * slack + 1
    late_lo = late_hi = 0
    for p in inside:
        at = passes.index(p)
        if at == 0:
            continue  # the run's first tick has none before it
        gap = calls[p][0] - calls[passes[at - 1]][0]
        late_lo += gap > 75 + band
        late_hi += gap >= 75 - band
    late_hi += len(edges)
    expect(late_lo <= f["late"] <= late_hi, "%s: %d late ticks, the journal allows %d..%d" % (label, f["late"], late_lo, late_hi))
    print("  line %d: %d cycles, %d reports; %d ticks, %d..%d passes; %d late, %d..%d by the journal"
          % (j + 1, f["cycles"], len(window), f["ticks"], len(inside), len(inside) + len(edges), f["late"], late_lo, late_hi))
    # Under Wine every reload tick loads the file: at least one in 10 s; at most one for each
    # second the window spans (it ends at the first tick after 10 s, within the run's longest gap
    # between passes), and one more that was due before it began but came late.
    span = f["seconds"] * 1000 + longest_pass_gap + 2 * slack
    expect(1 <= f["reloads"] <= span // 1000 + 2, "%s: %d loads in at most %d ms" % (label, f["reloads"], span))
    print("  line %d: %d loads in at most %d ms" % (j + 1, f["reloads"], span))
    expect(f["heldByBoxes"] == 0, "%s: boxes held the feed, and no box came" % label)
    # The window's own span: from the tick that wrote the line before (this window's first pass,
    # when no cycle-less pass stands at the edge) to the one that wrote this line.
    if j > 0 and end < len(updates) and not edges:
        span_lo = tick_bounds(after)[0] - tick_bounds(first_pass)[1]
        span_hi = tick_bounds(after)[1] - tick_bounds(first_pass)[0]
        prior_lo = tick_bounds(last_pass)[0] - tick_bounds(first_pass)[1]
        expect(span_hi >= 10000, "%s: written %d..%d ms after the line before, under 10 s" % (label, span_lo, span_hi))
        expect(prior_lo < 10000, "%s: the tick before it came %d ms or more after the line before: that one was due"
               % (label, prior_lo))
        print("  line %d: written %d..%d ms after the line before, the tick before it %d ms or more"
              % (j + 1, span_lo, span_hi, prior_lo))
    first = end

for problem in failures:
    print("FAIL:", problem)
sys.exit(1 if failures else 0)
PY

qm_finish
