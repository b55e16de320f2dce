// The timing panel: the program's timing reports ([Options] TimingReport=N) drawn on the device
// panels' time line, so a stall stands right above the changes it held back and below the error
// that caused it. Each report gives the gap between cycle starts over the N seconds before its
// stamp; the panel draws the gaps' median, 99th percentile and largest as step lines, one step a
// report, against the poll period.
#include <algorithm>
#include <cmath>

#include "plot/page_internal.h"

// The largest is drawn widest and under the others: where a short report held one long stall, its
// p99 is that stall too, and the largest still shows as a rim around it.
const char kTimingStyle[] =
    ".timing-median{fill:none;stroke:#137a6e;stroke-width:2}"
    ".timing-p99{fill:none;stroke:#d08a00;stroke-width:1.4}"
    ".timing-largest{fill:none;stroke:#c0307e;stroke-width:2.6}"
    ".timing-period{stroke:#333;stroke-width:1;stroke-dasharray:6 4}"
    ".timing-hover{fill:#000;fill-opacity:0}.timing-hover:hover{fill-opacity:.07}";

namespace {

constexpr int kTimingLegend = 20;  // the legend's row above the strip
constexpr int kTimingStrip = 130;
constexpr int kTickLabelRoom = 13;  // rows between two labels of the gap scale

// The three series, the median drawn last so it lies on top: it is the one that should hold
// steady at the poll period.
struct GapSeries {
    const char* name;
    const char* cssClass;
    uint32_t TimingFigures::*figure;
};
const GapSeries kGapSeries[] = {
    {"largest", "timing-largest", &TimingFigures::gapLargest},
    {"p99", "timing-p99", &TimingFigures::gapP99},
    {"median", "timing-median", &TimingFigures::gapMedian},
};

// A report in which no two cycles started has no gap to show (its figures are all 0).
bool HasGap(const TimingFigures& f) { return f.gapLargest > 0; }

// Where each report's time begins. A report speaks of the N seconds before its stamp; one that
// follows the report before within half a period more is taken to reach back to it, so the
// timer's jitter leaves no slivers of nothing between reports, while after a longer silence (a
// report missing, the key just switched on) only the N seconds are its own. Nothing begins before
// the run's first stamp, where the time line starts.
std::vector<uint32_t> ReportStarts(const std::vector<PlotTiming>& timing, uint32_t first) {
    std::vector<uint32_t> starts;
    starts.reserve(timing.size());
    for (size_t i = 0; i < timing.size(); ++i) {
        uint64_t period = (uint64_t)timing[i].figures.seconds * 1000;
        uint32_t back = (uint32_t)std::min<uint64_t>(period, timing[i].time - first);
        if (i > 0) {
            uint32_t sinceLast = timing[i].time - timing[i - 1].time;
            if (sinceLast <= period + period / 2) back = sinceLast;
        }
        starts.push_back(timing[i].time - back);
    }
    return starts;
}

// One figure of every report as a series that ReduceSeries can take: the value from the report's
// start to its stamp, and kPenUpValue wherever no report speaks.
std::vector<PlotPoint> GapPoints(const std::vector<PlotTiming>& timing, const std::vector<uint32_t>& starts,
                                 uint32_t TimingFigures::*figure) {
    std::vector<PlotPoint> points;
    for (size_t i = 0; i < timing.size(); ++i) {
        if (i > 0 && starts[i] != timing[i - 1].time) points.push_back(PlotPoint{timing[i - 1].time, kPenUpValue});
        const TimingFigures& f = timing[i].figures;
        int32_t value = HasGap(f) ? (int32_t)std::min<uint32_t>(f.*figure, INT32_MAX) : kPenUpValue;
        points.push_back(PlotPoint{starts[i], value});
    }
    points.push_back(PlotPoint{timing.back().time, kPenUpValue});
    return points;
}

// The median of the reports' gap medians: the page's stand-in for the poll period the reports
// were measured against (the dashed line). The log does not hold the configured one,
// and neither the ticks nor the gaps give it back exactly: Windows serves a timer in whole ticks
// of its clock (a 20 ms period may come every 31 ms), and ticks held up behind a box or a long
// reload lower the count, so ticks / N overstates the period in every report with a stall. What
// the program's cycles actually kept to is the gap median of its reports; the median of those
// medians leaves the few bad stretches out. One value for the run: a period changed mid-run shows
// as the median line moving off it. 0 when no report has a gap.
uint32_t MedianOfGapMedians(const std::vector<PlotTiming>& timing) {
    std::vector<uint32_t> medians;
    for (const PlotTiming& t : timing) {
        if (HasGap(t.figures)) medians.push_back(t.figures.gapMedian);
    }
    if (medians.empty()) return 0;
    // The lower middle of an even count: a value some report gave, not one between two.
    auto middle = medians.begin() + (medians.size() - 1) / 2;
    std::nth_element(medians.begin(), middle, medians.end());
    return *middle;
}

// The 1-2-5 series of milliseconds (1, 2, 5, 10, 20, ...): the gap scale's ends and grid lines.
uint64_t NextNice(uint64_t v) {
    uint64_t decade = 1;
    while (decade * 10 <= v) decade *= 10;
    uint64_t digit = v / decade;
    return digit < 2 ? 2 * decade : digit < 5 ? 5 * decade : 10 * decade;
}

uint64_t NiceAtOrBelow(uint64_t v) {
    uint64_t nice = 1;
    while (NextNice(nice) <= v) nice = NextNice(nice);
    return nice;
}

uint64_t NiceAtOrAbove(uint64_t v) {
    uint64_t nice = 1;
    while (nice < v) nice = NextNice(nice);
    return nice;
}

// The gap scale is logarithmic. The gaps run from the poll period to seconds behind a warning
// box: on a linear scale one such stall presses every healthy report flat against the floor, and
// clipping it at some multiple of the period would hide how long the feed stood still, which is
// what the stall's step is there to tell. On a log scale a tenth over the period and a hundredfold
// stall both read, and the 1-2-5 grid gives their values.
struct GapScale {
    uint64_t low, high;  // 1-2-5 values in milliseconds, low < high
    int top;
    int Row(uint64_t ms) const {
        double v = std::clamp((double)ms, (double)low, (double)high);
        double down = std::log((double)high / v) / std::log((double)high / (double)low);
        return top + (int)std::lround(down * (kTimingStrip - 1));
    }
};

// From the smallest gap (and half the period, so the period's line never lies on the floor) to the
// largest (and twice the period).
GapScale ScaleGaps(const std::vector<PlotTiming>& timing, uint32_t period, int top) {
    uint64_t smallest = period > 0 ? std::max<uint64_t>(period / 2, 1) : UINT64_MAX;
    uint64_t largest = 2 * (uint64_t)period;
    for (const PlotTiming& t : timing) {
        if (!HasGap(t.figures)) continue;
        for (const GapSeries& s : kGapSeries) {
            uint64_t v = t.figures.*s.figure;
            if (v > 0) smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
    }
    if (smallest == UINT64_MAX) {  // nothing to draw: any sensible range
        smallest = 10;
        largest = 100;
    }
    GapScale scale = {NiceAtOrBelow(smallest), NiceAtOrAbove(largest), top};
    if (scale.high <= scale.low) scale.high = NextNice(scale.low);
    return scale;
}

void AppendMilliseconds(std::string* out, uint64_t ms) {
    if (ms >= 1000 && ms % 1000 == 0) Append(out, "%llu s", (unsigned long long)(ms / 1000));
    else Append(out, "%llu ms", (unsigned long long)ms);
}

// A grid line at each 1-2-5 value of the scale, labelled where the label above has room.
void AppendGapGrid(std::string* out, const GapScale& gaps) {
    int lastLabel = INT32_MAX;
    for (uint64_t ms = gaps.low; ms <= gaps.high; ms = NextNice(ms)) {
        int y = gaps.Row(ms);
        Append(out, "<line class=\"grid\" data-ms=\"%llu\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>",
               (unsigned long long)ms, kLeft, y, kLeft + kPlotColumns, y);
        if (lastLabel - y < kTickLabelRoom) continue;
        Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">", kLeft - 4, y + 4);
        AppendMilliseconds(out, ms);
        out->append("</text>");
        lastLabel = y;
    }
}

// The legend's row: a swatch and a name for each series and for the period's line.
void AppendLegend(std::string* out, uint32_t period) {
    int x = kLeft;
    const int y = 12;
    auto swatch = [&](const char* cssClass, const char* name) {
        Append(out, "<line class=\"%s\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", cssClass, x, y - 4, x + 22, y - 4);
        Append(out, "<text x=\"%d\" y=\"%d\">%s</text>", x + 27, y, name);
    };
    swatch("timing-median", "gap median");
    x += 120;
    swatch("timing-p99", "p99");
    x += 70;
    swatch("timing-largest", "largest");
    x += 95;
    if (period > 0) {
        char name[64];
        snprintf(name, sizeof name, "poll period (median gap) %u ms", (unsigned)period);
        swatch("timing-period", name);
    }
    Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">one step a report; hover for its line</text>",
           kLeft + kPlotColumns, y);
}

// Reports whose spans share a pixel column hover as one: a run of reports a second apart over an
// hour holds thousands, and a page must stay light whatever the log's length.
struct HoverGroup {
    int begin, end;      // columns, end excluded
    size_t first, count;  // reports
};

std::vector<HoverGroup> GroupReports(const std::vector<PlotTiming>& timing, const std::vector<uint32_t>& starts,
                                     const TimeScale& scale) {
    std::vector<HoverGroup> groups;
    for (size_t i = 0; i < timing.size(); ++i) {
        int begin = scale.Column(starts[i]);
        int end = std::max(scale.Column(timing[i].time), begin + 1);
        if (!groups.empty() && begin < groups.back().end) {
            groups.back().end = std::max(groups.back().end, end);
            ++groups.back().count;
        } else {
            groups.push_back(HoverGroup{begin, end, i, 1});
        }
    }
    return groups;
}

void AppendReportLine(std::string* out, const PlotTiming& t) {
    char text[512];
    int n = FormatTimingText(text, sizeof text, t.figures);
    Append(out, "%.3f s: ", t.time / 1000.0);
    AppendEscaped(out, text, (size_t)std::clamp(n, 0, (int)sizeof text - 1));
}

// Each report's span of the strip, lightly shaded under the pointer, with the report's whole line
// as its hover text; a group of reports within one column shows the one with the largest gap.
void AppendHover(std::string* out, const std::vector<PlotTiming>& timing, const std::vector<HoverGroup>& groups,
                 int top) {
    for (const HoverGroup& g : groups) {
        Append(out, "<rect class=\"timing-hover\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"><title>", kLeft + g.begin,
               top, g.end - g.begin, kTimingStrip);
        if (g.count == 1) {
            AppendReportLine(out, timing[g.first]);
        } else {
            size_t worst = g.first;
            for (size_t i = g.first; i < g.first + g.count; ++i) {
                if (timing[i].figures.gapLargest > timing[worst].figures.gapLargest) worst = i;
            }
            Append(out, "%zu reports from %.3f s to %.3f s; the one with the largest gap:&#10;", g.count,
                   timing[g.first].time / 1000.0, timing[g.first + g.count - 1].time / 1000.0);
            AppendReportLine(out, timing[worst]);
        }
        out->append("</title></rect>");
    }
}

}  // namespace

void AppendTimingPanel(std::string* out, const PlotRun& run, const TimeScale& scale,
                       const std::vector<MarkColumn>& errors) {
    const std::vector<PlotTiming>& timing = run.timing;
    const int top = kTimingLegend;
    const int bottom = top + kTimingStrip;
    const int height = bottom + kTimeAxis;
    uint32_t period = MedianOfGapMedians(timing);
    GapScale gaps = ScaleGaps(timing, period, top);
    std::vector<uint32_t> starts = ReportStarts(timing, scale.first);

    Append(out, "<section class=\"timing\" data-reports=\"%zu\"><h2>Timing</h2>", timing.size());
    Append(out, "<svg width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">", kWidth, height, kWidth, height);
    AppendLegend(out, period);
    Append(out, "<rect class=\"bg\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>", kLeft, top, kPlotColumns,
           kTimingStrip);
    AppendGrid(out, scale, top, bottom);
    AppendGapGrid(out, gaps);
    Append(out, "<text x=\"4\" y=\"%d\">gap between</text><text x=\"4\" y=\"%d\">cycle starts</text>"
                "<text x=\"4\" y=\"%d\">(log scale)</text>",
           top + 15, top + 29, top + 43);
    for (const GapSeries& s : kGapSeries) {
        std::vector<Column> columns = ReduceSeries(GapPoints(timing, starts, s.figure), scale, true);
        Append(out, "<path class=\"%s\" data-series=\"%s\" d=\"", s.cssClass, s.name);
        out->append(StepPath(columns, [&gaps](int32_t v) { return gaps.Row((uint64_t)v); }));
        out->append("\"/>");
    }
    // Over the series: in a healthy run the median lies on the period, and would hide its line.
    if (period > 0) {
        int y = gaps.Row(period);
        Append(out, "<line class=\"timing-period\" data-ms=\"%u\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>",
               (unsigned)period, kLeft, y, kLeft + kPlotColumns, y);
    }
    AppendHover(out, timing, GroupReports(timing, starts, scale), top);
    AppendErrorLines(out, errors, top, bottom);
    AppendTimeAxis(out, scale, bottom);
    out->append("</svg></section>\n");
}
