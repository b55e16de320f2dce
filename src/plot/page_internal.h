// What the page's two writers share: the device panels and the strip of marks (write_page.cpp)
// and the timing panel (write_timing.cpp) stand on one time line, reduce their series to the same
// pixel columns and draw them with the same step line, so a stall in the timing panel sits exactly
// above the change lines it held back. Internal to quillmere-plot.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/plot.h"

// Geometry, in pixels. The time line runs over kPlotColumns columns right of the label column.
constexpr int kLeft = 110;
constexpr int kWidth = kLeft + kPlotColumns + 20;
constexpr int kValueStrip = 40;   // an axis, or a hat's bearings
constexpr int kHatStrip = 56;     // a hat's bearings: room for four compass labels
constexpr int kOffBand = 14;      // below a hat's bearings: where "off" is drawn
constexpr int kLane = 11;         // one button
constexpr int kGap = 5;
constexpr int kTimeAxis = 26;     // tick labels under a panel
constexpr int kMarkStrip = 22;    // the errors and messages above the panels

// Appends printf-formatted text (up to 511 bytes) to |out|.
void Append(std::string* out, const char* format, ...);
// Appends |length| bytes of log text to |out| as HTML text in UTF-8, safe in content and in
// attributes (page_text.cpp). Each character of the log is a well-formed UTF-8 sequence, or else
// one byte of Windows-1252, as the log's code page was before Windows 10 1903.
void AppendEscaped(std::string* out, const char* text, size_t length);
// The characters in |length| bytes of log text, read as AppendEscaped reads them.
size_t CountCharacters(const char* text, size_t length);
// How many bytes of |text| its first |characters| characters take: a cut there splits none.
size_t CharactersPrefix(const char* text, size_t length, size_t characters);

// The time line: the run's first stamp at column 0, its last in the last column.
struct TimeScale {
    uint32_t first;
    uint64_t span;  // milliseconds, at least 1
    int Column(uint32_t time) const {
        uint64_t c = (uint64_t)(time - first) * kPlotColumns / span;
        return c >= kPlotColumns ? kPlotColumns - 1 : (int)c;
    }
};

// One pixel column of a series: what it held there. Values: an axis's, a hat's bearing, or a
// button group's bits (then |ones| and |zeros| say which bits were on and off somewhere in it).
struct Column {
    bool has;       // a value other than a centred hat
    bool off;       // a centred hat somewhere in the column
    bool endsOff;   // the column ends with the hat centred
    int32_t entry, low, high, exit;
    uint32_t ones, zeros;
};

// Reduces a series to columns. A value holds from its line until the next one, and the last one
// until the run's last stamp; before its first line a series has nothing to show. In a series
// with |penUp| set (a hat's: a centred hat) kPenUpValue lifts the pen; in any other it is a value
// like the rest (the top button of a group alone). The points must be in time order.
std::vector<Column> ReduceSeries(const std::vector<PlotPoint>& points, const TimeScale& scale, bool penUp);

// A step line through the columns' values: at each column it moves from where it came in over its
// lowest and highest value to where it left, and it stays put, drawing nothing new, while the
// value does. |row| maps a value to its pixel row. Columns without a value lift the pen.
template <typename RowOf>
std::string StepPath(const std::vector<Column>& columns, RowOf row) {
    std::string d;
    bool down = false;
    int x = 0, y = 0;
    auto moveTo = [&](int toX) {
        if (toX != x) Append(&d, "H%d", toX);
        x = toX;
    };
    auto lineTo = [&](int toY) {
        if (toY != y) Append(&d, "V%d", toY);
        y = toY;
    };
    for (int c = 0; c < kPlotColumns; ++c) {
        const Column& col = columns[(size_t)c];
        int cx = kLeft + c;
        if (!col.has) {
            if (down) moveTo(cx);
            down = false;
            continue;
        }
        int entry = row(col.entry), low = row(col.low), high = row(col.high), exit = row(col.exit);
        if (!down) {
            Append(&d, "M%d %d", cx, entry);
            x = cx;
            y = entry;
            down = true;
        }
        if (entry != y || low != high || exit != y) {
            moveTo(cx);
            lineTo(entry);
            // The nearer extreme first, so the stroke covers the column's range once.
            if (std::abs(low - entry) < std::abs(high - entry)) {
                lineTo(low);
                lineTo(high);
            } else {
                lineTo(high);
                lineTo(low);
            }
            lineTo(exit);
        }
        if (col.endsOff) {
            moveTo(cx + 1);
            down = false;
        }
    }
    if (down) moveTo(kLeft + kPlotColumns);
    return d;
}

// Vertical grid lines at the time ticks, from |top| to |bottom|.
void AppendGrid(std::string* out, const TimeScale& scale, int top, int bottom);
// The time axis with its tick labels in seconds, its line at row |top|.
void AppendTimeAxis(std::string* out, const TimeScale& scale, int top);

// Marks grouped by column: one mark a column, its hover text the lines that fell there.
struct MarkColumn {
    int column;
    int error;
    std::vector<const PlotMark*> marks;
};

// A red line down a panel, from row |top| to |bottom|, at each group of errors; its hover text
// points to the mark above the panels, which holds the text.
void AppendErrorLines(std::string* out, const std::vector<MarkColumn>& errors, int top, int bottom);

// ---- The timing panel (write_timing.cpp) ------------------------------------------------------

// What the page's style sheet adds for the timing panel; only a page that draws one carries it.
extern const char kTimingStyle[];
// The timing panel of |run|, whose timing reports must not be empty, on |scale|, with a red line
// at each of |errors|.
void AppendTimingPanel(std::string* out, const PlotRun& run, const TimeScale& scale,
                       const std::vector<MarkColumn>& errors);
