// The timing report's figures against hand-computed values: scripted runs of poll ticks, cycles,
// exchanges, driver calls, loads and boxes on the virtual clock (to the microsecond), each giving
// the line the script's figures make. And the arithmetic under them: ranks, rounding.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_files.h"
#include "log/log.h"
#include "log/log_line.h"
#include "log/timing_report.h"
#include "log_support.h"

namespace {

using namespace logtest;

// The texts of the log's timing lines, in order, without stamps and line ends.
std::vector<std::string> TimingTexts() {
    std::vector<std::string> texts;
    if (!fake::FileExists(LogPath())) return texts;
    std::string log = fake::ReadTextFile(LogPath());
    const std::string lead = std::string(": ") + kTimingLead;
    for (size_t at = 0; (at = log.find(lead, at)) != std::string::npos; ++at) {
        size_t end = log.find("\r\n", at);
        texts.push_back(log.substr(at + 2, end - at - 2));
    }
    return texts;
}

std::string FormatFigures(const TimingFigures& f) {
    char text[kLogTextSize];
    FormatTimingText(text, sizeof text, f);
    return text;
}

// The script's own clock: microseconds since the report was switched on.
int64_t g_elapsed;
void Advance(int64_t microseconds) {
    fake::AdvanceClockMicroseconds((uint32_t)microseconds);
    g_elapsed += microseconds;
}
void AdvanceTo(int64_t at) {
    if (at > g_elapsed) Advance(at - g_elapsed);
}

// |count| poll ticks, each |gap| after the one before, each as the program runs one: the tick,
// then (unless the spacing holds it back) a cycle with its exchange and driver calls, then perhaps
// a load. A box comes up at the end of the exchange; the timer keeps ticking into it, every
// period after the tick, and those ticks are busy.
struct Beats {
    uint32_t count;
    int64_t gap;       // microseconds from each tick to the next
    int64_t exchange;  // microseconds of the exchange; 0: none (the link is closed)
    int64_t driver;    // microseconds of the cycle's driver calls; 0: none
    int64_t box;       // microseconds a box is up at the exchange's end; 0: none
    int64_t reload;    // microseconds of a load after the cycle; 0: none
    bool cycle;        // false: the tick comes too soon after the last cycle to run one
};

void RunBeats(uint32_t period, const Beats& b) {
    const int64_t periodMicros = (int64_t)period * 1000;
    for (uint32_t n = 0; n < b.count; ++n) {
        int64_t tick = g_elapsed;
        NotePollTick(period, 0);
        if (b.cycle) {
            NoteCycleStart();
            if (b.exchange > 0 || b.box > 0) {
                int64_t exchange = BeginExchangeSpan();
                Advance(b.exchange);
                if (b.box > 0) {
                    int64_t box = BeginTimedSpan();
                    int64_t boxEnd = g_elapsed + b.box;
                    for (int64_t next = tick + periodMicros; next <= boxEnd; next += periodMicros) {
                        if (next <= g_elapsed) continue;
                        AdvanceTo(next);
                        NotePollTick(period, 1);
                    }
                    AdvanceTo(boxEnd);
                    EndBoxSpan(box);
                }
                EndExchangeSpan(exchange);
            }
            if (b.driver > 0) {
                int64_t driver = BeginTimedSpan();
                Advance(b.driver);
                EndDriverSpan(driver);
            }
            NoteCycleEnd();
        }
        if (b.reload > 0) {
            int64_t reload = BeginTimedSpan();
            Advance(b.reload);
            EndReloadSpan(reload);
        }
        ASSERT_LE(g_elapsed - tick, b.gap) << "a beat's work must end before the next tick";
        AdvanceTo(tick + b.gap);
    }
}

struct TimingCase {
    const char* name;
    uint32_t period;  // the poll period in milliseconds
    int64_t firstAt;  // microseconds from the report's start to the first tick
    std::vector<Beats> beats;
    TimingFigures expected;  // the first line: fields in the order of TimingFigures
};

// Each case's figures worked out by hand from its script; ranks as the measuring scripts take them
// (rank int(p * n) from 0 among n sorted values).
const TimingCase kCases[] = {
    // 199 ticks at 50..9950 ms, the line at 10 s. 198 gaps of 50 ms; 0.6 ms exchanges; driver calls
    // of 0.12 ms round to 0.1.
    {"steady",
     50,
     50000,
     {{199, 50000, 600, 120, 0, 0, true}},
     {10, 199, 199, 0, 50, 50, 50, 6, 6, 1, 1, 0, 0, 0}},
    // Windows 11 throttling a 10 ms timer: ticks 15.625 ms apart (600), then 31.25 ms (20), 10 s in
    // all. Every tick but the first is later than 15 ms. 619 gaps: 600 of 16 ms, 19 of 31; the
    // median (rank 309) 16, the 99th percentile (rank 612) 31.
    {"throttled to 15.6 ms steps",
     10,
     0,
     {{600, 15625, 300, 50, 0, 0, true}, {20, 31250, 300, 50, 0, 0, true}},
     {10, 620, 620, 619, 16, 31, 31, 3, 3, 1, 1, 0, 0, 0}},
    // A simulator that stalls one exchange for 2.4 s: the next tick is 2450 ms later, late. 150
    // gaps: 149 of 50 ms and one of 2450 (rank 148 is still 50). The exchange's largest is exact
    // although it lies far past the histogram's top bin.
    {"a stalled exchange",
     50,
     50000,
     {{100, 50000, 800, 200, 0, 0, true},
      {1, 2450000, 2400000, 200, 0, 0, true},
      {50, 50000, 800, 200, 0, 0, true}},
     {10, 151, 151, 1, 50, 50, 2450, 8, 24000, 2, 2, 0, 0, 0}},
    // A box of 999 ms at the end of the exchange of the tick at 2550 ms: 20 busy ticks come into
    // it (2600..3550 ms) and run no cycle; the exchange counts 1.0 ms without the box; the next
    // cycle starts 1050 ms after. Two loads, of 12.4 and 3 ms. 199 ticks, 179 cycles; 178 gaps,
    // one of 1050 ms (rank 176 is 50).
    {"a box and two loads",
     50,
     50000,
     {{50, 50000, 500, 100, 0, 0, true},
      {1, 1050000, 1000, 100, 999000, 0, true},
      {1, 50000, 500, 100, 0, 12400, true},
      {1, 50000, 500, 100, 0, 3000, true},
      {126, 50000, 500, 100, 0, 0, true}},
     {10, 199, 179, 0, 50, 50, 1050, 5, 10, 1, 1, 2, 12, 999}},
    // The box of the tick at 9000 ms lasts to 11000: the busy tick at 10 s writes nothing, the
    // first tick after the box (11050 ms) writes the line. It holds the 40 busy ticks and the box.
    {"the line waits for the box to go",
     50,
     50000,
     {{179, 50000, 500, 100, 0, 0, true},
      {1, 2050000, 1000, 100, 1999000, 0, true},
      {1, 50000, 500, 100, 0, 0, true}},
     {10, 220, 180, 0, 50, 50, 50, 5, 10, 1, 1, 0, 0, 1999}},
    // The link closed (the simulator awaited): no exchange, the devices fed again. A tick 95 ms
    // after the one before (late), one 5 ms after that, too soon for a cycle. 197 gaps: 195 of
    // 50 ms, one of 55 (4950 -> 5045 -> 5100: the cycle at 5045 to the next), one of 95; the 99th
    // percentile (rank 195) is 55.
    {"closed link, bunched ticks",
     50,
     50000,
     {{98, 50000, 0, 150, 0, 0, true},
      {1, 95000, 0, 150, 0, 0, true},
      {1, 5000, 0, 150, 0, 0, true},
      {1, 50000, 0, 0, 0, 0, false},
      {98, 50000, 0, 150, 0, 0, true}},
     {10, 199, 198, 1, 50, 55, 95, 0, 0, 2, 2, 0, 0, 0}},
    // The gaps' top bin (4095 ms and up), the link closed: ticks 4.095, 4.096 and 4.097 s apart
    // from 50 ms, the fourth (past 12 s) writes the line. 2 gaps, both late; median and p99 read
    // as the top bin, the largest exact. A gap binned one past the top would land in the
    // exchanges' figures, which have no sample here.
    {"gaps of 4095 ms", 50, 50000, {{4, 4095000, 0, 150, 0, 0, true}}, {10, 3, 3, 2, 4095, 4095, 4095, 0, 0, 2, 2, 0, 0, 0}},
    {"gaps of 4096 ms", 50, 50000, {{4, 4096000, 0, 150, 0, 0, true}}, {10, 3, 3, 2, 4095, 4095, 4096, 0, 0, 2, 2, 0, 0, 0}},
    {"gaps of 4097 ms", 50, 50000, {{4, 4097000, 0, 150, 0, 0, true}}, {10, 3, 3, 2, 4095, 4095, 4097, 0, 0, 2, 2, 0, 0, 0}},
    // The exchanges' top bin (409.5 ms and up): a tick every 500 ms, each cycle's exchange 409.5 or
    // 409.6 ms and no driver call (no device held), the tick at 10 s writes. 19 exchanges in the
    // top bin; one binned past it would land in the driver's figures, which have no sample.
    {"exchanges of 409.5 ms", 500, 500000, {{20, 500000, 409500, 0, 0, 0, true}},
     {10, 19, 19, 0, 500, 500, 500, 4095, 4095, 0, 0, 0, 0, 0}},
    {"exchanges of 409.6 ms", 500, 500000, {{20, 500000, 409600, 0, 0, 0, true}},
     {10, 19, 19, 0, 500, 500, 500, 4095, 4096, 0, 0, 0, 0, 0}},
    // Cycles without a driver call (nothing changed) are no sample of the driver's: 50 cycles
    // with 0.3 ms of calls, then 149 without; the driver median is the 50's, 0.3 ms.
    {"cycles without a driver call",
     50,
     50000,
     {{50, 50000, 600, 300, 0, 0, true}, {149, 50000, 600, 0, 0, 0, true}},
     {10, 199, 199, 0, 50, 50, 50, 6, 6, 3, 3, 0, 0, 0}},
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class TimingFiguresTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingFiguresTest, TheLineHoldsTheFiguresOfItsWindow) {
    const TimingCase& c = GetParam();
    StartRun(nullptr);
    g_elapsed = 0;
    SetTimingReportPeriod(c.expected.seconds);
    AdvanceTo(c.firstAt);
    for (const Beats& b : c.beats) {
        RunBeats(c.period, b);
        if (HasFatalFailure()) return;
    }
    if (TimingTexts().empty()) {
        AdvanceTo((int64_t)c.expected.seconds * 1000000);
        NotePollTick(c.period, 0);
    }
    std::vector<std::string> texts = TimingTexts();
    ASSERT_EQ(texts.size(), 1u) << fake::ReadTextFile(LogPath());
    EXPECT_EQ(texts[0], FormatFigures(c.expected));
    TimingFigures read = {};
    EXPECT_TRUE(ParseTimingText(texts[0].data(), texts[0].size(), &read)) << "the chart's reader refuses it";
}

INSTANTIATE_TEST_SUITE_P(Script, TimingFiguresTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TimingCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             }
                             return name;
                         });

// Without a period nothing is measured and nothing is written: the log is never even opened.
TEST(TimingReport, NoPeriodNoLine) {
    StartRun(nullptr);
    g_elapsed = 0;
    SetTimingReportPeriod(0);
    RunBeats(50, Beats{600, 50000, 500, 100, 0, 2000, true});
    RunBeats(50, Beats{1, 2050000, 1000, 100, 1999000, 0, true});
    RunBeats(50, Beats{100, 50000, 500, 100, 0, 0, true});
    EXPECT_FALSE(fake::FileExists(LogPath())) << fake::ReadTextFile(LogPath());
}

// A changed period starts a new window at the load that reads it: nothing at 10 s, the first line
// 20 s after the change, over the ticks since. The same period again changes nothing; 0 stops the
// lines.
TEST(TimingReport, AChangedPeriodStartsAFreshWindowAndNoneStopsTheLines) {
    StartRun(nullptr);
    g_elapsed = 0;
    SetTimingReportPeriod(10);
    AdvanceTo(50000);
    RunBeats(50, Beats{100, 50000, 500, 100, 0, 0, true});  // ticks at 0.05..5 s; now 5.05 s
    SetTimingReportPeriod(20);  // the window starts at 5.05 s
    RunBeats(50, Beats{400, 50000, 500, 100, 0, 0, true});  // ticks at 5.05..25 s; the one at 25.05 s writes
    SetTimingReportPeriod(20);
    RunBeats(50, Beats{100, 50000, 500, 100, 0, 0, true});  // to 30.05 s
    SetTimingReportPeriod(0);
    RunBeats(50, Beats{1000, 50000, 500, 100, 0, 0, true});  // 50 s more
    std::vector<std::string> texts = TimingTexts();
    ASSERT_EQ(texts.size(), 1u) << fake::ReadTextFile(LogPath());
    // Ticks 5.05..25 s: 400, each gap 50 ms (the first from the cycle at 5 s, before the change).
    EXPECT_EQ(texts[0], FormatFigures({20, 400, 400, 0, 50, 50, 50, 5, 5, 1, 1, 0, 0, 0}));
    EXPECT_NE(fake::ReadTextFile(LogPath()).find(" 25050: Timing 20 s"), std::string::npos)
        << fake::ReadTextFile(LogPath());
}

// A report switched off and on again measures nothing across the time it was off: the first
// cycle after has no gap from the last one before, the first tick is not late. On at 0 for ten
// seconds, off for ten minutes of feeding, on again at 610.05 s: the tick at 620.05 s writes the
// second line, over 200 ticks of 50 ms and their 199 gaps.
TEST(TimingReport, SwitchedOffAndOnAgainMeasuresFromTheSwitch) {
    StartRun(nullptr);
    g_elapsed = 0;
    SetTimingReportPeriod(10);
    AdvanceTo(50000);
    RunBeats(50, Beats{200, 50000, 500, 100, 0, 0, true});  // ticks at 0.05..10 s; the one at 10 s writes
    SetTimingReportPeriod(0);
    RunBeats(50, Beats{12000, 50000, 500, 100, 0, 0, true});  // 10.05..610 s
    SetTimingReportPeriod(10);
    RunBeats(50, Beats{201, 50000, 500, 100, 0, 0, true});  // 610.05..620.05 s
    std::vector<std::string> texts = TimingTexts();
    ASSERT_EQ(texts.size(), 2u) << fake::ReadTextFile(LogPath());
    EXPECT_EQ(texts[0], FormatFigures({10, 199, 199, 0, 50, 50, 50, 5, 5, 1, 1, 0, 0, 0}));
    EXPECT_EQ(texts[1], FormatFigures({10, 200, 200, 0, 50, 50, 50, 5, 5, 1, 1, 0, 0, 0}));
    EXPECT_NE(fake::ReadTextFile(LogPath()).find(" 620050: Timing 10 s"), std::string::npos)
        << fake::ReadTextFile(LogPath());
}

// The rank of a percentile among n values, and the bin that holds it.
TEST(TimingReport, RanksAndBinsAtTheirEdges) {
    struct RankCase {
        uint32_t total, percent, rank;
    } const ranks[] = {
        {0, 50, 0}, {1, 50, 0}, {1, 99, 0}, {2, 50, 1}, {3, 50, 1}, {100, 99, 99}, {101, 99, 99},
        {150, 99, 148}, {360000, 99, 356400}, {360000, 50, 180000}, {7, 100, 6},
    };
    for (const RankCase& c : ranks) {
        EXPECT_EQ(PercentileRank(c.total, c.percent), c.rank) << c.percent << "% of " << c.total;
    }
    const uint32_t counts[6] = {0, 2, 0, 3, 0, 1};  // values 1, 1, 3, 3, 3, 5
    struct BinCase {
        uint32_t rank, bin;
    } const bins[] = {{0, 1}, {1, 1}, {2, 3}, {4, 3}, {5, 5}, {6, 5}};
    for (const BinCase& c : bins) EXPECT_EQ(FindHistogramRank(counts, 6, 6, c.rank), c.bin) << "rank " << c.rank;
    EXPECT_EQ(FindHistogramRank(counts, 6, 0, 0), 0u) << "no samples";
}

TEST(TimingReport, RoundsToTheNearestHalvesUp) {
    struct RoundCase {
        int64_t micros;
        uint32_t milliseconds, tenths;
    } const cases[] = {
        {-5, 0, 0},   {0, 0, 0},     {49, 0, 0},     {50, 0, 1},        {149, 0, 1},          {150, 0, 2},
        {499, 0, 5},  {500, 1, 5},   {15625, 16, 156}, {31250, 31, 313}, {2400000, 2400, 24000},
    };
    for (const RoundCase& c : cases) {
        EXPECT_EQ(RoundToMilliseconds(c.micros), c.milliseconds) << c.micros << " us";
        EXPECT_EQ(RoundToTenths(c.micros), c.tenths) << c.micros << " us";
    }
}

}  // namespace
