// The timing report's state and its line. Everything is in fixed arrays: at PollPeriod=10 and an
// hour between lines a window holds 360,000 gaps, so the median and the 99th percentile come from
// histograms, never from stored samples, and the tick path allocates nothing.
#include "log/timing_report.h"

#include <cstring>

#include "log/log.h"
#include "log/log_line.h"

namespace {

// Whole milliseconds for the gaps, tenths of one for the exchange and the driver calls; 4096 bins
// each. The gaps' top bin holds every gap of 4.095 s or more: four times the longest poll period,
// so a percentile that reaches it tells of a feed that stood still, not of a rate. The spans' top
// bin holds every span of 409.5 ms or more: a healthy exchange takes about a millisecond, one past
// that has stalled the feed for many periods. A median or 99th percentile that falls into a top
// bin reads as the bin's own value, a floor of the truth; the largest is kept exactly beside.
enum { kHistogramBins = 4096 };

struct Histogram {
    uint32_t total;
    int64_t largest;  // microseconds
    uint32_t counts[kHistogramBins];
};

// What one line reports: everything from the window's start to the tick that writes it.
struct Window {
    int64_t start;  // microseconds on the fine clock
    uint32_t ticks;
    uint32_t cycles;
    uint32_t late;
    uint32_t reloads;
    int64_t reloadLongest;  // microseconds
    int64_t boxes;          // microseconds
    Histogram gaps;         // whole ms
    Histogram exchanges;    // tenths of a ms
    Histogram driver;       // tenths of a ms, one sample a cycle
};

uint32_t ReportSeconds;  // 0: no report
Window Current;
int64_t LastTick = kSpanNotTimed;        // the latest poll tick, for lateness
int64_t LastCycleStart = kSpanNotTimed;  // the latest cycle's start, for the gaps
int InCycle;
int64_t CycleDriverMicros;  // this cycle's driver calls so far
uint32_t CycleDriverCalls;
int64_t BoxMicrosTotal;         // every box's time while reports were on, for the exchanges
int64_t BoxMicrosAtExchange;    // that total when the running exchange began

TimingFigures Figures;
char LineText[kLogTextSize];

void AddSample(Histogram* h, uint32_t bin, int64_t microseconds) {
    h->counts[bin < kHistogramBins ? bin : kHistogramBins - 1] += 1;
    h->total += 1;
    if (microseconds > h->largest) h->largest = microseconds;
}

uint32_t FindPercentile(const Histogram* h, uint32_t percent) {
    return FindHistogramRank(h->counts, kHistogramBins, h->total, PercentileRank(h->total, percent));
}

void StartWindow(int64_t now) {
    memset(&Current, 0, sizeof Current);
    Current.start = now;
}

void WriteTimingLine(void) {
    Figures.seconds = ReportSeconds;
    Figures.ticks = Current.ticks;
    Figures.cycles = Current.cycles;
    Figures.late = Current.late;
    Figures.gapMedian = FindPercentile(&Current.gaps, 50);
    Figures.gapP99 = FindPercentile(&Current.gaps, 99);
    Figures.gapLargest = RoundToMilliseconds(Current.gaps.largest);
    Figures.exchangeMedian = FindPercentile(&Current.exchanges, 50);
    Figures.exchangeLargest = RoundToTenths(Current.exchanges.largest);
    Figures.driverMedian = FindPercentile(&Current.driver, 50);
    Figures.driverLargest = RoundToTenths(Current.driver.largest);
    Figures.reloads = Current.reloads;
    Figures.reloadLongest = RoundToMilliseconds(Current.reloadLongest);
    Figures.heldByBoxes = RoundToMilliseconds(Current.boxes);
    FormatTimingText(LineText, sizeof LineText, Figures);
    LogLine(LineText);
}

}  // namespace

uint32_t FindHistogramRank(const uint32_t* counts, uint32_t bins, uint32_t total, uint32_t rank) {
    if (total == 0) return 0;
    uint64_t below = 0;
    for (uint32_t bin = 0; bin < bins; ++bin) {
        below += counts[bin];
        if (below > rank) return bin;
    }
    return bins - 1;
}

uint32_t PercentileRank(uint32_t total, uint32_t percent) {
    if (total == 0) return 0;
    uint64_t rank = (uint64_t)total * percent / 100;
    return rank < total ? (uint32_t)rank : total - 1;
}

uint32_t RoundToMilliseconds(int64_t microseconds) {
    return microseconds <= 0 ? 0 : (uint32_t)((microseconds + 500) / 1000);
}

uint32_t RoundToTenths(int64_t microseconds) { return microseconds <= 0 ? 0 : (uint32_t)((microseconds + 50) / 100); }

void SetTimingReportPeriod(uint32_t seconds) {
    if (seconds == ReportSeconds) return;
    uint32_t was = ReportSeconds;
    ReportSeconds = seconds;
    if (seconds == 0) return;
    if (was == 0) {
        // What was last seen before the reports stopped is too old to measure a gap from.
        LastTick = kSpanNotTimed;
        LastCycleStart = kSpanNotTimed;
        InCycle = 0;
    }
    StartWindow(ReadFineMicroseconds());
}

void NotePollTick(uint32_t pollPeriod, int busy) {
    if (ReportSeconds == 0) return;
    int64_t now = ReadFineMicroseconds();
    // A box's modal loop keeps delivering ticks, and a line written there would say nothing of the
    // box that is still up: the line waits for the first tick after it.
    if (!busy && now - Current.start >= (int64_t)ReportSeconds * 1000000) {
        WriteTimingLine();
        StartWindow(now);
    }
    Current.ticks += 1;
    if (LastTick != kSpanNotTimed && now - LastTick > (int64_t)pollPeriod * 1500) Current.late += 1;
    LastTick = now;
}

void NoteCycleStart(void) {
    if (ReportSeconds == 0) return;
    int64_t now = ReadFineMicroseconds();
    Current.cycles += 1;
    if (LastCycleStart != kSpanNotTimed) {
        int64_t gap = now - LastCycleStart;
        AddSample(&Current.gaps, RoundToMilliseconds(gap), gap);
    }
    LastCycleStart = now;
    InCycle = 1;
    CycleDriverMicros = 0;
    CycleDriverCalls = 0;
}

void NoteCycleEnd(void) {
    if (ReportSeconds == 0 || !InCycle) return;
    InCycle = 0;
    if (CycleDriverCalls > 0) AddSample(&Current.driver, RoundToTenths(CycleDriverMicros), CycleDriverMicros);
}

int64_t BeginTimedSpan(void) { return ReportSeconds == 0 ? kSpanNotTimed : ReadFineMicroseconds(); }

int64_t BeginExchangeSpan(void) {
    BoxMicrosAtExchange = BoxMicrosTotal;
    return BeginTimedSpan();
}

void EndExchangeSpan(int64_t begun) {
    if (begun == kSpanNotTimed || ReportSeconds == 0) return;
    int64_t span = ReadFineMicroseconds() - begun - (BoxMicrosTotal - BoxMicrosAtExchange);
    if (span < 0) span = 0;
    AddSample(&Current.exchanges, RoundToTenths(span), span);
}

void EndDriverSpan(int64_t begun) {
    if (begun == kSpanNotTimed || ReportSeconds == 0) return;
    CycleDriverMicros += ReadFineMicroseconds() - begun;
    CycleDriverCalls += 1;
}

void EndReloadSpan(int64_t begun) {
    if (begun == kSpanNotTimed || ReportSeconds == 0) return;
    int64_t span = ReadFineMicroseconds() - begun;
    Current.reloads += 1;
    if (span > Current.reloadLongest) Current.reloadLongest = span;
}

void EndBoxSpan(int64_t begun) {
    if (begun == kSpanNotTimed || ReportSeconds == 0) return;
    int64_t span = ReadFineMicroseconds() - begun;
    BoxMicrosTotal += span;
    Current.boxes += span;
}
