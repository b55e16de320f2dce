// The page: one HTML file with inline CSS and SVG, nothing fetched and no script, so it opens
// anywhere, offline, straight from the folder the log lies in. Every series is reduced to what a
// pixel column can show (where it came in, its lowest and highest value, where it left), so a
// ten-minute run of every control moving draws as many path steps as a one-minute run.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "plot/page_internal.h"

namespace {

const char kStyle[] =
    "body{font:13px sans-serif;margin:16px;color:#222;background:#fff}"
    "h1{font-size:18px;margin:0 0 6px}h2{font-size:15px;margin:14px 0 2px}"
    ".summary{margin:0 0 4px}.summary span{margin-right:18px}.note{color:#666;margin:2px 0}"
    "svg{display:block}text{font:11px sans-serif;fill:#333}"
    ".bg{fill:#f3f4f6}.grid{stroke:#dde;stroke-width:1}.mid{stroke:#bbc;stroke-dasharray:3 3}"
    ".axis-line{fill:none;stroke:#1f5fa8;stroke-width:1.2}"
    ".hat-line{fill:none;stroke:#8a3ab9;stroke-width:1.2}"
    ".hat-off{fill:none;stroke:#999;stroke-width:4}"
    ".lane-on,.lane-mix{fill:none;stroke:#2a8a3a;stroke-width:9;shape-rendering:crispEdges}"
    ".lane-mix{opacity:.4}.lane-base{stroke:#ccd}"
    ".error-line{stroke:#d22;stroke-width:1;opacity:.6}"
    ".error-mark{fill:#d22}.message-mark{fill:#889}"
    ".tick{stroke:#888}";

}  // namespace

void Append(std::string* out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out->append(buffer, (size_t)std::min(n, (int)sizeof buffer - 1));
}

std::vector<Column> ReduceSeries(const std::vector<PlotPoint>& points, const TimeScale& scale, bool penUp) {
    std::vector<Column> columns(kPlotColumns, Column{});
    size_t next = 0;
    bool holding = false;
    int32_t held = 0;
    auto add = [penUp](Column* col, int32_t v) {
        if (penUp && v == kPenUpValue) {
            col->off = true;
            col->endsOff = true;
            return;
        }
        if (!col->has) {
            col->entry = col->low = col->high = v;
            col->has = true;
        }
        col->low = std::min(col->low, v);
        col->high = std::max(col->high, v);
        col->exit = v;
        col->endsOff = false;
        col->ones |= (uint32_t)v;
        col->zeros |= ~(uint32_t)v;
    };
    for (int c = 0; c < kPlotColumns; ++c) {
        if (holding) add(&columns[(size_t)c], held);
        while (next < points.size() && scale.Column(points[next].time) == c) {
            held = points[next++].value;
            holding = true;
            add(&columns[(size_t)c], held);
        }
    }
    return columns;
}

namespace {

// Runs of columns for which |in| holds, as horizontal strokes at row |y| (the class gives their
// width): each run after the first is a relative move and a length, a few bytes however long the
// run, which keeps two thousand lanes of a busy run light.
template <typename In>
std::string RunPath(const std::vector<Column>& columns, int y, In in) {
    std::string d;
    int start = -1, end = -1;
    for (int c = 0; c <= kPlotColumns; ++c) {
        bool on = c < kPlotColumns && in(columns[(size_t)c]);
        if (on && start < 0) start = c;
        if (!on && start >= 0) {
            if (end < 0) Append(&d, "M%d %dh%d", kLeft + start, y, c - start);
            else Append(&d, "m%d 0h%d", start - end, c - start);
            end = c;
            start = -1;
        }
    }
    return d;
}

// Tick step in milliseconds: the smallest of a 1-2-5 series that keeps ten ticks or fewer.
uint64_t TickStep(uint64_t span) {
    static const uint64_t kSteps[] = {10,     20,     50,     100,    200,     500,     1000,
                                      2000,   5000,   10000,  15000,  30000,   60000,   120000,
                                      300000, 600000, 900000, 1800000, 3600000, 7200000, 21600000,
                                      43200000, 86400000};
    for (uint64_t s : kSteps) {
        if (span / s <= 10) return s;
    }
    return 86400000ull * ((span / 86400000ull) / 10 + 1);
}

void AppendSeconds(std::string* out, uint64_t ms, uint64_t step) {
    if (step % 1000 == 0) Append(out, "%llu s", (unsigned long long)(ms / 1000));
    else if (step % 100 == 0) Append(out, "%.1f s", ms / 1000.0);
    else Append(out, "%.2f s", ms / 1000.0);
}

}  // namespace

void AppendGrid(std::string* out, const TimeScale& scale, int top, int bottom) {
    uint64_t step = TickStep(scale.span);
    uint64_t first = (scale.first + step - 1) / step * step;
    for (uint64_t t = first; t <= scale.first + scale.span; t += step) {
        int x = kLeft + (int)((t - scale.first) * kPlotColumns / scale.span);
        Append(out, "<line class=\"grid\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", x, top, x, bottom);
    }
}

void AppendTimeAxis(std::string* out, const TimeScale& scale, int top) {
    uint64_t step = TickStep(scale.span);
    uint64_t first = (scale.first + step - 1) / step * step;
    Append(out, "<g class=\"time-axis\"><line class=\"tick\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kLeft,
           top, kLeft + kPlotColumns, top);
    for (uint64_t t = first; t <= scale.first + scale.span; t += step) {
        int x = kLeft + (int)((t - scale.first) * kPlotColumns / scale.span);
        Append(out, "<line class=\"tick\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", x, top, x, top + 4);
        Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">", x, top + 16);
        AppendSeconds(out, t, step);
        out->append("</text>");
    }
    out->append("</g>");
}

void AppendErrorLines(std::string* out, const std::vector<MarkColumn>& errors, int top, int bottom) {
    for (const MarkColumn& e : errors) {
        int x = kLeft + e.column;
        Append(out, "<line class=\"error-line\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\">", x, top, x, bottom);
        if (e.marks.size() == 1) {
            Append(out, "<title>error at %.3f s: its text is on the red mark above the panels</title>",
                   e.marks[0]->time / 1000.0);
        } else {
            Append(out, "<title>%zu errors from %.3f s: their text is on the red mark above the panels</title>",
                   e.marks.size(), e.marks[0]->time / 1000.0);
        }
        out->append("</line>");
    }
}

namespace {

std::vector<MarkColumn> GroupMarks(const PlotRun& run, const TimeScale& scale, int error) {
    std::vector<MarkColumn> groups;
    for (const PlotMark& m : run.marks) {
        if (m.error != error) continue;
        int c = scale.Column(m.time);
        if (groups.empty() || groups.back().column != c) groups.push_back(MarkColumn{c, error, {}});
        groups.back().marks.push_back(&m);
    }
    return groups;
}

// A hover text shows this many characters of a message at most, then says it was cut: a page
// must stay small whatever a log holds, and one damaged line can be megabytes long.
constexpr size_t kHoverText = 300;

void AppendMarkTitle(std::string* out, const MarkColumn& group) {
    out->append("<title>");
    const size_t kShown = 12;
    for (size_t i = 0; i < group.marks.size() && i < kShown; ++i) {
        if (i > 0) out->append("&#10;");
        Append(out, "%.3f s: ", group.marks[i]->time / 1000.0);
        const std::string& text = group.marks[i]->text;
        size_t shown = CharactersPrefix(text.data(), text.size(), kHoverText);
        AppendEscaped(out, text.data(), shown);
        if (shown < text.size()) {
            Append(out, " [... cut: %zu characters in all]", CountCharacters(text.data(), text.size()));
        }
    }
    if (group.marks.size() > kShown) Append(out, "&#10;... and %zu more", group.marks.size() - kShown);
    out->append("</title>");
}

// The strip above the panels: each error (a warning box the program showed) as a red mark, each
// other message as a grey one, with their text on hover.
void AppendMarkStrip(std::string* out, const std::vector<MarkColumn>& errors,
                     const std::vector<MarkColumn>& messages, const TimeScale& scale) {
    Append(out, "<svg class=\"marks\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">", kWidth,
           kMarkStrip + kTimeAxis, kWidth, kMarkStrip + kTimeAxis);
    Append(out, "<text x=\"4\" y=\"15\">errors, messages</text>");
    Append(out, "<rect class=\"bg\" x=\"%d\" y=\"2\" width=\"%d\" height=\"%d\"/>", kLeft, kPlotColumns, kMarkStrip - 4);
    for (const auto* list : {&messages, &errors}) {
        for (const MarkColumn& g : *list) {
            int x = kLeft + g.column;
            Append(out, "<path class=\"%s\" data-count=\"%zu\" d=\"M%d %dl-4 -9h8z\">",
                   g.error ? "error-mark" : "message-mark", g.marks.size(), x, g.error ? 18 : 12);
            AppendMarkTitle(out, g);
            out->append("</path>");
        }
    }
    AppendTimeAxis(out, scale, kMarkStrip);
    out->append("</svg>");
}

int AxisRow(int top, int32_t v) {
    v = std::clamp(v, -16384, 16383);
    return top + (int)((int64_t)(16383 - v) * (kValueStrip - 1) / 32767);
}

int HatRow(int top, int32_t v) {
    v = std::clamp(v, 0, 35999);
    return top + 4 + (int)((int64_t)(35999 - v) * (kHatStrip - 9) / 35999);
}

// A hat was worth a strip if it moved after it first pointed somewhere: an unused hat goes from
// centred to direction 0 at the device's second report and stays there.
bool HatMoved(const std::vector<PlotPoint>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].value != kHatOffValue) return i + 1 < points.size();
    }
    return false;
}

uint32_t ButtonsEverOn(const std::vector<PlotPoint>& points) {
    uint32_t bits = 0;
    for (const PlotPoint& p : points) bits |= (uint32_t)p.value;
    return bits;
}

struct PanelCounts {
    int axes, hats, lanes;
};

PanelCounts CountPanel(const PlotRun& run, int d) {
    PanelCounts n = {0, 0, 0};
    for (int c = 0; c < kFirstButtonGroup; ++c) n.axes += !run.series[d][c].empty();
    for (int g = kFirstButtonGroup; g < kFirstHat; ++g) n.lanes += __builtin_popcount(ButtonsEverOn(run.series[d][g]));
    for (int h = kFirstHat; h < kPlotControls; ++h) n.hats += HatMoved(run.series[d][h]);
    return n;
}

void AppendPanel(std::string* out, const PlotRun& run, int d, const TimeScale& scale,
                 const std::vector<MarkColumn>& errors) {
    PanelCounts n = CountPanel(run, d);
    int height = n.axes * (kValueStrip + kGap) + n.hats * (kHatStrip + kOffBand + kGap) + n.lanes * kLane +
                 (n.lanes > 0 ? kGap : 0) + kTimeAxis;
    Append(out, "<section class=\"panel\" data-device=\"%d\"><h2>Device %d</h2>", d, d);
    Append(out, "<svg width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">", kWidth, height, kWidth, height);
    AppendGrid(out, scale, 0, height - kTimeAxis);
    int top = 0;

    for (int c = 0; c < kFirstButtonGroup; ++c) {
        const std::vector<PlotPoint>& points = run.series[d][c];
        if (points.empty()) continue;
        int32_t lo = points[0].value, hi = points[0].value;
        for (const PlotPoint& p : points) lo = std::min(lo, p.value), hi = std::max(hi, p.value);
        std::vector<Column> columns = ReduceSeries(points, scale, false);
        Append(out, "<g class=\"axis\" data-control=\"%s\"><title>%s: %d to %d, %zu changes</title>",
               kChangeLabels[c], kChangeLabels[c], lo, hi, points.size());
        Append(out, "<rect class=\"bg\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>", kLeft, top, kPlotColumns,
               kValueStrip);
        int mid = AxisRow(top, 0);
        Append(out, "<line class=\"mid\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kLeft, mid, kLeft + kPlotColumns, mid);
        Append(out, "<text x=\"4\" y=\"%d\">%s</text>", top + 15, kChangeLabels[c]);
        Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">16383</text>", kLeft - 4, top + 9);
        Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">-16384</text>", kLeft - 4, top + kValueStrip - 1);
        out->append("<path class=\"axis-line\" d=\"");
        out->append(StepPath(columns, [top](int32_t v) { return AxisRow(top, v); }));
        out->append("\"/></g>");
        top += kValueStrip + kGap;
    }

    for (int h = kFirstHat; h < kPlotControls; ++h) {
        const std::vector<PlotPoint>& points = run.series[d][h];
        if (!HatMoved(points)) continue;
        bool compass = run.compassHat[d][h];
        std::vector<Column> columns = ReduceSeries(points, scale, true);
        Append(out, "<g class=\"hat\" data-control=\"%s\"><title>%s (%s): %zu changes</title>", kChangeLabels[h],
               kChangeLabels[h], compass ? "4-way" : "continuous", points.size());
        Append(out, "<rect class=\"bg\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>", kLeft, top, kPlotColumns,
               kHatStrip + kOffBand);
        Append(out, "<text x=\"4\" y=\"%d\">%s</text><text x=\"4\" y=\"%d\">%s</text>", top + 15, kChangeLabels[h],
               top + 29, compass ? "4-way" : "degrees");
        static const char* const kCompass[4] = {"N", "E", "S", "W"};
        static const char* const kDegrees[4] = {"0", "90", "180", "270"};
        for (int q = 0; q < 4; ++q) {
            int y = HatRow(top, q * 9000);
            Append(out, "<line class=\"mid\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kLeft, y, kLeft + kPlotColumns, y);
            Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>", kLeft - 4, y + 4,
                   compass ? kCompass[q] : kDegrees[q]);
        }
        int offRow = top + kHatStrip + kOffBand / 2;
        Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">off</text>", kLeft - 4, offRow + 4);
        out->append("<path class=\"hat-line\" d=\"");
        out->append(StepPath(columns, [top](int32_t v) { return HatRow(top, v); }));
        out->append("\"/><path class=\"hat-off\" d=\"");
        out->append(RunPath(columns, offRow, [](const Column& c) { return c.off; }));
        out->append("\"/></g>");
        top += kHatStrip + kOffBand + kGap;
    }

    for (int g = kFirstButtonGroup; g < kFirstHat; ++g) {
        const std::vector<PlotPoint>& points = run.series[d][g];
        uint32_t everOn = ButtonsEverOn(points);
        if (everOn == 0) continue;
        std::vector<Column> columns = ReduceSeries(points, scale, false);
        for (int b = 0; b < 32; ++b) {
            uint32_t bit = 1u << b;
            if (!(everOn & bit)) continue;
            int button = 32 * (g - kFirstButtonGroup) + b;
            Append(out, "<g class=\"lane\" data-button=\"%d\"><title>button %d (%s, bit %d)</title>", button,
                   button, kChangeLabels[g], b);
            Append(out, "<text x=\"4\" y=\"%d\">button %d</text>", top + kLane - 2, button);
            Append(out, "<line class=\"lane-base\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", kLeft, top + kLane - 1,
                   kLeft + kPlotColumns, top + kLane - 1);
            out->append("<path class=\"lane-on\" d=\"");
            int row = top + kLane / 2;
            out->append(RunPath(columns, row, [bit](const Column& c) { return c.has && (c.ones & bit) && !(c.zeros & bit); }));
            out->append("\"/><path class=\"lane-mix\" d=\"");
            out->append(RunPath(columns, row, [bit](const Column& c) { return c.has && (c.ones & bit) && (c.zeros & bit); }));
            out->append("\"/></g>");
            top += kLane;
        }
    }

    // Each error's text is on its mark in the strip above, once; a panel's line only points there,
    // so sixteen panels do not repeat it sixteen times.
    int bottom = height - kTimeAxis;
    AppendErrorLines(out, errors, 0, bottom);
    AppendTimeAxis(out, scale, bottom);
    out->append("</svg></section>\n");
}

void AppendThousands(std::string* out, uint64_t n) {
    char digits[32];
    int len = snprintf(digits, sizeof digits, "%llu", (unsigned long long)n);
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) out->push_back(',');
        out->push_back(digits[i]);
    }
}

}  // namespace

void WritePlotPage(const PlotRun& run, const char* title, std::string* page) {
    TimeScale scale = {run.firstTime, run.anyTime ? (uint64_t)(run.lastTime - run.firstTime) : 0};
    if (scale.span == 0) scale.span = 1;
    int devices = 0, hiddenHats = 0;
    for (int d = 1; d <= kPlotDevices; ++d) {
        bool any = false;
        for (int c = 0; c < kPlotControls; ++c) any = any || !run.series[d][c].empty();
        devices += any;
        for (int h = kFirstHat; h < kPlotControls; ++h) {
            hiddenHats += !run.series[d][h].empty() && !HatMoved(run.series[d][h]);
        }
    }

    page->clear();
    page->append("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                 "<meta name=\"viewport\" content=\"width=device-width\"><title>");
    AppendEscaped(page, title, strlen(title));
    page->append(" - quillmere-plot</title><style>");
    page->append(kStyle);
    // A log without timing reports keeps the very page it gave before they existed.
    if (!run.timing.empty()) page->append(kTimingStyle);
    page->append("</style></head><body>\n<header><h1>");
    AppendEscaped(page, title, strlen(title));
    page->append("</h1><p class=\"summary\">");
    uint64_t length = run.anyTime ? (uint64_t)(run.lastTime - run.firstTime) : 0;
    Append(page, "<span>run length <b class=\"run-length\">%.3f s</b>", length / 1000.0);
    if (run.anyTime) Append(page, " (stamps %.3f s to %.3f s)", run.firstTime / 1000.0, run.lastTime / 1000.0);
    Append(page, "</span><span>devices <b class=\"devices\">%d</b></span><span>changes <b class=\"changes\">", devices);
    AppendThousands(page, run.changes);
    page->append("</b></span><span>errors <b class=\"errors\">");
    AppendThousands(page, run.errors);
    page->append("</b></span><span>lines skipped <b class=\"skipped\">");
    AppendThousands(page, run.skipped);
    page->append("</b></span></p>");
    if (run.openingBanners == 0) {
        page->append("<p class=\"note\">The log has no opening line: it may have been cut at the front; "
                     "controls show from their first change on.</p>");
    }
    if (run.closingBanners == 0 && run.lines > 0) {
        page->append("<p class=\"note\">The log has no closing line: the program did not end normally, or still "
                     "runs; the chart ends at the last line written.</p>");
    }
    page->append("<p class=\"note\">Axes on the log's centred scale (-16384 to 16383). Buttons that were never on "
                 "and hats that never moved after their device started are left out");
    if (hiddenHats > 0) Append(page, " (%d hats)", hiddenHats);
    page->append(". Pale bars: a button that went on and off within one pixel's time. Hover for values and "
                 "error texts.</p></header>\n");

    std::vector<MarkColumn> errors = GroupMarks(run, scale, 1);
    std::vector<MarkColumn> messages = GroupMarks(run, scale, 0);
    AppendMarkStrip(page, errors, messages, scale);
    // Under the marks, above the devices: a stall shows next to the error that caused it, before
    // the panels whose changes it held back.
    if (!run.timing.empty()) AppendTimingPanel(page, run, scale, errors);
    if (devices == 0) page->append("<p class=\"note\">No change of any device's controls in this log.</p>");
    for (int d = 1; d <= kPlotDevices; ++d) {
        PanelCounts n = CountPanel(run, d);
        if (n.axes + n.hats + n.lanes == 0) {
            bool any = false;
            for (int c = 0; c < kPlotControls; ++c) any = any || !run.series[d][c].empty();
            if (!any) continue;
        }
        AppendPanel(page, run, d, scale, errors);
    }
    page->append("</body></html>\n");
}
