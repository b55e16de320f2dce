// The timing reports ([Options] TimingReport=N) through the chart: the reader keeps exactly the
// writer's lines as reports, with their figures, and leaves anything else a message; the page
// draws them in a panel of their own, and only when there are any.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plot/page_internal.h"
#include "text_support.h"

namespace {

const char kOpened[] = "********* \"Quillmere\" Log file opened *********\r\n";

std::string TimingText(const TimingFigures& f) {
    char text[512];
    int n = FormatTimingText(text, sizeof text, f);
    return std::string(text, (size_t)n);
}

std::string Stamped(uint32_t stamp, const std::string& text) {
    char line[640];
    FormatStampedText(line, sizeof line, (int32_t)stamp, text.c_str());
    return line;
}

// Gaps of a report: median, p99, largest; the other figures as a healthy 10-second report has them.
TimingFigures Report(uint32_t median, uint32_t p99, uint32_t largest) {
    return TimingFigures{10, 200, 199, 1, median, p99, largest, 3, 41, 1, 6, 1, 12, 0};
}

const TimingFigures kNoCycles = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::string Page(const PlotRun& run) {
    std::string page;
    WritePlotPage(run, "timing.log", &page);
    return page;
}

// |text| made |length| bytes long with semicolons after it.
std::string PaddedTo(const std::string& text, size_t length) { return text + std::string(length - text.size(), ';'); }

TEST(PlotTimingRead, ReportsBecomePointsAndNearMissesStayMessages) {
    const TimingFigures figures = Report(50, 63, 95);
    const std::string good = TimingText(figures);
    const uint32_t kMost = UINT32_MAX;
    const std::string widest = TimingText({kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost,
                                           kMost, kMost, kMost});
    struct {
        const char* what;
        std::string lines;
        bool report;
        std::string text;  // a report's, or that of the mark it gives instead; "": not looked at
    } cases[] = {
        {"a report", Stamped(4200, good), true, good},
        {"the widest report", Stamped(4200, widest), true, widest},
        {"something after it", Stamped(4200, good + " "), false, ""},
        {"in another case", Stamped(4200, "timing" + good.substr(6)), false, ""},
        {"a tenth spelled otherwise", Stamped(4200, std::string(good).replace(good.find("0.3"), 3, "0.30")), false,
         ""},
        {"its words without its figures", Stamped(4200, "Timing report every 10 s"), false, "Timing report every 10 s"},
        {"cut by a line feed of its own, its rest on the next line",
         "     4200: " + good + "\nCannot continue\r\n", false, ""},
        {"inside an error report", Stamped(4200, "Error: " + good), false, ""},
        // Texts around the 512 bytes the reader copies a candidate into, its NUL included: none is
        // a report, each is a message whole.
        {"a report's text of 511 bytes", Stamped(4200, PaddedTo(good, 511)), false, PaddedTo(good, 511)},
        {"a report's text of 512 bytes", Stamped(4200, PaddedTo(good, 512)), false, PaddedTo(good, 512)},
        {"a report's text of 513 bytes", Stamped(4200, PaddedTo(good, 513)), false, PaddedTo(good, 513)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log = std::string(kOpened) + "        0: vJoy device 1 is free\r\n" + c.lines;
        std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
        ReadLog(log.data(), log.size(), "timing.log", run.get(), nullptr);
        EXPECT_EQ(run->skipped, 0u);
        EXPECT_EQ(run->lastTime, 4200u) << "a report's stamp counts on the time line like any line";
        ASSERT_EQ(run->timing.size(), c.report ? 1u : 0u);
        // The free device's message, and the near miss as a mark of its own.
        ASSERT_EQ(run->marks.size(), c.report ? 1u : 2u);
        if (c.report) {
            EXPECT_EQ(run->timing[0].time, 4200u);
            EXPECT_EQ(TimingText(run->timing[0].figures), c.text);
        } else if (!c.text.empty()) {
            EXPECT_EQ(run->marks[1].text, c.text);
        }
    }
}

// A series' path as the horizontal runs it draws: "x0-x1@y", pieces the pen was lifted between
// parted by " | ". Vertical moves only change the row the next run is drawn at.
std::string Runs(const std::string& d) {
    std::string runs;
    int x = 0, y = 0;
    for (size_t at = 0; at < d.size();) {
        char op = d[at++];
        char* end;
        long a = strtol(d.c_str() + at, &end, 10);
        at = (size_t)(end - d.c_str());
        if (op == 'M') {
            long b = strtol(d.c_str() + at, &end, 10);
            at = (size_t)(end - d.c_str());
            if (!runs.empty()) runs += " |";
            x = (int)a;
            y = (int)b;
        } else if (op == 'V') {
            y = (int)a;
        } else if (op == 'H') {
            runs += " " + std::to_string(x) + "-" + std::to_string(a) + "@" + std::to_string(y);
            x = (int)a;
        } else {
            return "unexpected '" + std::string(1, op) + "' in " + d;
        }
    }
    return runs;
}

// The attribute |name| of the first element that holds |marker|.
std::string Attribute(const std::string& page, const std::string& marker, const char* name) {
    size_t at = page.find(marker);
    if (at == std::string::npos) return "";
    at = page.find(std::string(" ") + name + "=\"", at);
    if (at == std::string::npos) return "";
    at = page.find('"', at) + 1;
    return page.substr(at, page.find('"', at) - at);
}

// Each report draws its three figures from its start to its stamp, at the rows of the gap scale's
// grid lines for those values; where no report speaks, or a report saw no two cycles, the pen
// lifts.
TEST(PlotTimingPage, SeriesFollowTheReports) {
    struct {
        const char* what;
        std::vector<std::pair<uint32_t, TimingFigures>> reports;
    } cases[] = {
        {"a report missing",
         {{10000, Report(50, 100, 200)}, {20000, Report(50, 100, 200)}, {30000, Report(50, 500, 5000)},
          {50000, Report(100, 200, 1000)}}},
        {"a report without cycles",
         {{10000, Report(50, 100, 200)}, {20000, Report(50, 100, 200)}, {30000, Report(50, 500, 5000)},
          {40000, kNoCycles}, {50000, Report(100, 200, 1000)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log = std::string(kOpened) + "        0: vJoy device 1 is free\r\n";
        for (const auto& r : c.reports) log += Stamped(r.first, TimingText(r.second));
        std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
        ReadLog(log.data(), log.size(), "timing.log", run.get(), nullptr);
        ASSERT_EQ(run->timing.size(), c.reports.size());
        std::string page = Page(*run);

        // The run's 50 s over the columns; a step that the next report does not go on from ends
        // past its stamp's column, and the last report's stamp is the run's last column.
        auto column = [](uint32_t ms) { return kLeft + (int)((uint64_t)ms * kPlotColumns / 50000); };
        auto x = [&column](uint32_t ms) { return std::to_string(column(ms)); };
        auto row = [&page](int ms) { return Attribute(page, "data-ms=\"" + std::to_string(ms) + "\"", "y1"); };
        const std::string afterThird = std::to_string(column(30000) + 1), end = std::to_string(kLeft + kPlotColumns);
        struct {
            const char* series;
            std::string runs;
        } expected[] = {
            {"median", " " + x(0) + "-" + afterThird + "@" + row(50) + " | " + x(40000) + "-" + end + "@" + row(100)},
            {"p99", " " + x(0) + "-" + x(20000) + "@" + row(100) + " " + x(20000) + "-" + afterThird + "@" +
                        row(500) + " | " + x(40000) + "-" + end + "@" + row(200)},
            {"largest", " " + x(0) + "-" + x(20000) + "@" + row(200) + " " + x(20000) + "-" + afterThird + "@" +
                            row(5000) + " | " + x(40000) + "-" + end + "@" + row(1000)},
        };
        for (const auto& e : expected) {
            std::string d = Attribute(page, std::string("data-series=\"") + e.series + "\"", "d");
            EXPECT_EQ(Runs(d), e.runs) << e.series << ": " << d;
        }
        EXPECT_EQ(Attribute(page, "class=\"timing-period\" data-ms", "y1"), row(50));
    }
}

// The gap scale's ends: the 1-2-5 values at or below the smallest gap (or half the poll period)
// and at or above the largest (or twice the period). A value on a step is that end itself, drawn
// on the strip's edge; one past it takes the next step.
TEST(PlotTimingPage, GapScaleEndsOnTheSteps) {
    struct {
        const char* what;
        TimingFigures report;  // the one report; its gap median is the period
        uint64_t low, high;
    } cases[] = {
        {"largest on a step", Report(50, 100, 200), 20, 200},
        {"largest below a step", Report(50, 100, 199), 20, 200},
        {"largest above a step", Report(50, 100, 201), 20, 500},
        {"largest on a step of seconds", Report(50, 100, 5000), 20, 5000},
        {"largest on twice the period", Report(50, 60, 100), 20, 100},
        {"half the period on a step", Report(40, 41, 42), 20, 100},
        {"half the period below a step", Report(38, 39, 42), 10, 100},
        {"half the period above a step", Report(42, 43, 44), 20, 100},
        {"everything on one step", Report(2, 2, 2), 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
        run->anyTime = 1;
        run->timing.push_back(PlotTiming{10000, c.report});
        run->lastTime = 10000;
        std::string page = Page(*run);
        std::vector<uint64_t> grid;
        const std::string lead = "<line class=\"grid\" data-ms=\"";
        for (size_t at = page.find(lead); at != std::string::npos; at = page.find(lead, at + 1)) {
            grid.push_back(strtoull(page.c_str() + at + lead.size(), nullptr, 10));
        }
        ASSERT_GE(grid.size(), 2u);
        EXPECT_EQ(grid.front(), c.low);
        EXPECT_EQ(grid.back(), c.high);
        // The low end on the strip's floor, the high end on its top.
        EXPECT_EQ(Attribute(page, lead + std::to_string(c.low) + "\"", "y1"), std::to_string(20 + 130 - 1));
        EXPECT_EQ(Attribute(page, lead + std::to_string(c.high) + "\"", "y1"), "20");
        // A largest that is the high end is drawn on the top row.
        std::string largest = Attribute(page, "data-series=\"largest\"", "d");
        if (c.report.gapLargest == c.high) { EXPECT_NE(largest.find(" 20H"), std::string::npos) << largest; }
    }
}

// A report that comes late (the timer held up by a long load) still goes on from the one before,
// up to half a period late; later than that, the time between is nobody's and the line breaks.
TEST(PlotTimingPage, LateReportGoesOnFromTheOneBefore) {
    struct {
        const char* what;
        uint32_t second, third;  // the first report is stamped at 10 s
        int pieces;
    } cases[] = {
        {"400 ms late", 20400, 30400, 1},
        {"half a period late", 25000, 35000, 1},
        {"a millisecond more", 25001, 35001, 2},
        {"a report missing", 30000, 40000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log = std::string(kOpened) + "        0: vJoy device 1 is free\r\n" +
                          Stamped(10000, TimingText(Report(50, 60, 70))) +
                          Stamped(c.second, TimingText(Report(50, 60, 70))) +
                          Stamped(c.third, TimingText(Report(50, 60, 70)));
        std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
        ReadLog(log.data(), log.size(), "timing.log", run.get(), nullptr);
        ASSERT_EQ(run->timing.size(), 3u);
        std::string d = Attribute(Page(*run), "data-series=\"median\"", "d");
        EXPECT_EQ(Occurrences(d, "M"), c.pieces) << d;
    }
}

// The poll period's line stands at the median of the reports' gap medians, the lower of the two
// middle ones for an even count; reports that saw no two cycles are left out, and without any
// gap there is no line.
TEST(PlotTimingPage, PollPeriodIsTheMedianGap) {
    struct {
        const char* what;
        std::vector<TimingFigures> reports;
        const char* label;  // nullptr: no period line
    } cases[] = {
        {"one stall among steady reports",
         {Report(50, 52, 55), Report(50, 63, 95), Report(120, 5000, 5850), Report(50, 51, 53)},
         "poll period (median gap) 50 ms"},
        {"an even count", {Report(40, 41, 42), Report(50, 52, 55), Report(60, 61, 62), Report(70, 71, 72)},
         "poll period (median gap) 50 ms"},
        {"reports without cycles left out", {kNoCycles, kNoCycles, Report(20, 21, 25)},
         "poll period (median gap) 20 ms"},
        {"no gap at all", {kNoCycles, kNoCycles}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
        run->anyTime = 1;
        uint32_t t = 0;
        for (const TimingFigures& f : c.reports) run->timing.push_back(PlotTiming{t += 10000, f});
        run->lastTime = t;
        std::string page = Page(*run);
        EXPECT_EQ(Occurrences(page, "<section class=\"timing\""), 1);
        EXPECT_EQ(Occurrences(page, "poll period (median gap)"), c.label != nullptr ? 1 : 0);
        EXPECT_EQ(Occurrences(page, "class=\"timing-period\" data-ms"), c.label != nullptr ? 1 : 0);
        if (c.label != nullptr) { EXPECT_NE(page.find(c.label), std::string::npos) << c.label; }
    }
}

// The panel and its style come only with reports: the same log with its reports taken out of the
// run gives the same page, byte for byte, as the log that never had them; the reports are not
// marks as well. Each report's span hovers with its whole line.
TEST(PlotTimingPage, PanelOnlyWithReportsEachWithItsLine) {
    const TimingFigures reports[] = {Report(50, 63, 95), Report(50, 52, 12345), Report(51, 55, 60)};
    const std::string lines[] = {
        "        0: vJoy device 1 is free\r\n",
        "     5000: Joy 1: X = 0\r\n\n",
        Stamped(9999, TimingText(reports[0])),
        "    12000: Error: Not able to find FS\r\n",
        Stamped(19999, TimingText(reports[1])),
        Stamped(29999, TimingText(reports[2])),
        "    30000: Joy 1: X = 16383\r\n\n",
    };
    std::string base = kOpened, withReports = kOpened;
    for (const std::string& line : lines) {
        withReports += line;
        if (line.find("Timing") == std::string::npos) base += line;
    }
    std::unique_ptr<PlotRun> without = std::make_unique<PlotRun>();
    ReadLog(base.data(), base.size(), "timing.log", without.get(), nullptr);
    std::unique_ptr<PlotRun> with = std::make_unique<PlotRun>();
    ReadLog(withReports.data(), withReports.size(), "timing.log", with.get(), nullptr);
    std::string pageWithout = Page(*without);
    std::string pageWith = Page(*with);
    EXPECT_EQ(with->marks.size(), without->marks.size()) << "reports are drawn in their panel, not as marks";
    EXPECT_EQ(Occurrences(pageWithout, "timing"), Occurrences(pageWithout, "timing.log")) << "nothing of the panel";
    EXPECT_EQ(Occurrences(pageWith, "<section class=\"timing\" data-reports=\"3\">"), 1);
    EXPECT_EQ(Occurrences(pageWith, ".timing-median{"), 1);
    EXPECT_LT(pageWith.find("<section class=\"timing\""), pageWith.find("<section class=\"panel\""));
    EXPECT_EQ(Occurrences(pageWith, "class=\"timing-hover\""), 3);
    for (size_t i = 0; i < 3; ++i) {
        char stamp[32];
        snprintf(stamp, sizeof stamp, "%.3f s: ", (10000 * (i + 1) - 1) / 1000.0);
        std::string title = "<title>" + std::string(stamp) + TimingText(reports[i]) + "</title>";
        EXPECT_EQ(Occurrences(pageWith, title), 1) << title;
    }
    // The error's red line runs down the timing panel as down every device's.
    EXPECT_EQ(Occurrences(pageWith, "class=\"error-line\""), Occurrences(pageWithout, "class=\"error-line\"") + 1);
    with->timing.clear();
    EXPECT_EQ(Page(*with), pageWithout);
}

// Ten hours of reports ten seconds apart: the panel stays as light as its columns allow, each
// column's reports hovering as one with the line of the largest gap among them.
TEST(PlotTimingPage, LongRunStaysLight) {
    std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
    run->anyTime = 1;
    const uint32_t kReports = 3600;
    for (uint32_t i = 1; i <= kReports; ++i) {
        run->timing.push_back(PlotTiming{10000 * i, Report(50, 52, i == 1800 ? 4321 : 55)});
    }
    run->lastTime = 10000 * kReports;
    std::string page = Page(*run);
    int hovers = Occurrences(page, "class=\"timing-hover\"");
    EXPECT_LE(hovers, kPlotColumns);
    EXPECT_GE(hovers, kPlotColumns - 1);
    EXPECT_EQ(Occurrences(page, "largest 4321 ms"), 1);
    EXPECT_LT(page.size(), 500000u);
    std::string largest = Attribute(page, "data-series=\"largest\"", "d");
    EXPECT_LT(largest.size(), 100u) << "one step up and down for the stall: " << largest;
}

// tests/plot/make_timing.py says what its fixture's chart must hold: eight reports, none of them a
// mark, a period of 50 ms, the load's and the box's stalls among the reports' lines.
TEST(PlotTimingPage, FixtureShowsItsPanel) {
    std::ifstream in(QM_SOURCE_DIR "/tests/plot/timing.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string log = bytes.str();
    std::unique_ptr<PlotRun> run = std::make_unique<PlotRun>();
    ReadLog(log.data(), log.size(), "timing.log", run.get(), nullptr);
    EXPECT_EQ(run->skipped, 0u);
    EXPECT_EQ(run->timing.size(), 8u);
    EXPECT_EQ(run->marks.size(), 3u) << "the free device, the box, the console's event";
    std::string page = Page(*run);
    EXPECT_EQ(Occurrences(page, "<section class=\"timing\" data-reports=\"8\">"), 1);
    EXPECT_EQ(Occurrences(page, "<section class=\"panel\""), 1);
    EXPECT_EQ(Occurrences(page, "poll period (median gap) 50 ms"), 1);
    EXPECT_EQ(Occurrences(page, "class=\"timing-hover\""), 8);
    EXPECT_EQ(Occurrences(page, "late 1; gap median 50 ms, p99 58 ms, largest 392 ms; exchange median 0.6 ms, "
                                "largest 1.3 ms; driver median 0.1 ms, largest 0.3 ms; reloads 1, longest 341 ms"), 1);
    EXPECT_EQ(Occurrences(page, "p99 4095 ms, largest 5850 ms"), 1);
    EXPECT_EQ(Occurrences(page, "boxes held the feed 5850 ms</title>"), 1);
}

}  // namespace
