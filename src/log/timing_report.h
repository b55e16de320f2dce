// The timing report ([Options] TimingReport=N): every N seconds one line, through LogLine, about
// the poll ticks and cycles since the line before, on the fine clock. It lives beside the clock it
// reads and the error reports whose boxes it times: the lowest of the subsystems that tell it
// what happened (the shell its ticks and loads, the link its exchanges, the cycle its starts and
// driver calls, ReportError its boxes), so each calls it directly and one file owns all of it.
//
// While no report is on (the key absent, 0 or not taken) every call below returns at once
// without reading any clock: the program runs as it does without the key.
#pragma once

#include <cstdint>

// A span not timed: what the Begin calls return while no report is on.
inline constexpr int64_t kSpanNotTimed = -1;

// After every load: |seconds| (10..3600) between lines, or 0 for none. A changed period starts a
// new report window at this call, so each line covers its own period whole; figures gathered
// under the old period are dropped. 0 stops the reports; the same period again changes nothing.
void SetTimingReportPeriod(uint32_t seconds);

// A poll tick reached the window, |pollPeriod| ms being the timer's period in force and |busy|
// set when a box (or a load) holds the tick. When the window has lasted its period and the
// tick is not busy, writes the line of the window and starts the next one with this tick. A tick
// later than 1.5 periods after the one before counts as late.
void NotePollTick(uint32_t pollPeriod, int busy);

// A cycle begins (it passed its spacing) and ends. The gap between two cycles' beginnings goes
// into the window of the later one; the driver calls between the two calls add up to one figure.
void NoteCycleStart(void);
void NoteCycleEnd(void);

// The fine clock now, in microseconds, for a span about to begin; kSpanNotTimed while off.
int64_t BeginTimedSpan(void);
// The same for an exchange with the simulator, which a box may hold up: the time a box was up
// inside it is left out of its figure (it shows as the boxes' time instead).
int64_t BeginExchangeSpan(void);
// The span begun at |begun| has ended: an exchange, one driver call, a configuration load, a
// warning box. Each does nothing for kSpanNotTimed.
void EndExchangeSpan(int64_t begun);
void EndDriverSpan(int64_t begun);
void EndReloadSpan(int64_t begun);
void EndBoxSpan(int64_t begun);

// --- the figures' arithmetic, for the tests ---

// The bin of rank |rank| (counting from 0 in ascending order) among the |total| samples of the
// histogram |counts| of |bins| bins: the first bin whose running sum passes |rank|. 0 for none.
uint32_t FindHistogramRank(const uint32_t* counts, uint32_t bins, uint32_t total, uint32_t rank);
// The rank of fraction |percent|/100 among |total| samples as the project's measuring scripts
// take it (tests/e2e/lib/qm.py, percentile): int(p * n), the last one for 100.
uint32_t PercentileRank(uint32_t total, uint32_t percent);
// Microseconds to whole milliseconds and to tenths, rounded to the nearest (halves up).
uint32_t RoundToMilliseconds(int64_t microseconds);
uint32_t RoundToTenths(int64_t microseconds);
