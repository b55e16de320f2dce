// quillmere-plot: a run's log drawn as one self-contained HTML page, so a person setting up a
// device sees at a glance whether an axis swept its travel, a button came on when it should, and
// where the errors fell. The reader takes the log exactly as the program writes it; the model
// gathers each control's values over time; the page reduces each series to what one pixel column
// can show, so a ten-minute run of every control moving stays light.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "log/log_line.h"

// ---- The reader: one line of the log to one event ------------------------------------------

enum LogLineKind {
    kLineBatchEnd,       // the bare line feed that closes a device's batch of change lines
    kLineBanner,         // the opening or closing banner
    kLineChange,         // "Joy %d: LABEL = value", one control of one device
    kLineError,          // "Error %d reported: %s" or "Error: %s": the text of a warning box
    kLineMessage,        // any other stamped text (acquisition, console events)
    kLineContinuation,   // unstamped text with CR LF: the rest of a message that held a line feed
                         // of its own, if one is open (ReadLog knows); junk otherwise
    kLineTruncated,      // the last line of a log cut off before its CR LF
    kLineJunk,           // anything else: damaged or foreign
};

// How a hat's line gave its value.
enum HatReading {
    kHatOff,       // "Off": centred, in either kind of hat
    kHatDegrees,   // a continuous hat: hundredths of a degree
    kHatCompass,   // a 4-way hat: 0 North, 1 East, 2 South, 3 West
};

// The log's devices and controls (log/log_line.h), controls in the order of kChangeLabels.
enum {
    kPlotDevices = kLogDevices,
    kPlotControls = kLogControls,
    kFirstButtonGroup = kLogFirstButtonGroup,
    kFirstHat = kLogFirstHat,
};

struct LogEvent {
    LogLineKind kind;
    uint32_t stamp;         // milliseconds; a stamp printed negative (after 2^31 ms) wraps on
    int device;             // change lines: 1..16
    int control;            // change lines: 0..15, in the order above
    HatReading hat;         // hat lines
    int32_t value;          // axis: centred value; buttons: the 32 bits; hats: hundredths or code
    int errorCode;          // error lines: the code, 0 for "Error: %s"
    int opened;             // banners: 1 opening, 0 closing
    int continues;          // stamped text cut by a line feed of its own: the next line goes on
    const char* text;       // messages, errors, continuations: the text (not NUL-terminated)
    size_t textLength;
    const char* why;        // junk and truncated lines: why the line was skipped
};

// Parses one line of the log: |line| holds its bytes up to and including the '\n' that ends it,
// or, for the last line of a file that does not end in one, up to the end of the file. Fills
// |event| and returns its kind. Text pointers point into |line|.
LogLineKind ParseLogLine(const char* line, size_t length, LogEvent* event);

// ---- The model: every series of a run -----------------------------------------------------

// A value at which a series' line lifts its pen, in the series drawn so (hats, the timing panel's
// figures): the line stops there and starts anew at the next value.
constexpr int32_t kPenUpValue = INT32_MIN;
// A hat's series keeps a centred hat as a lifted pen, below every bearing.
constexpr int32_t kHatOffValue = kPenUpValue;

struct PlotPoint {
    uint32_t time;   // milliseconds, as stamped
    int32_t value;   // axis value, button bits, or a hat's bearing in hundredths of a degree
};

struct PlotMark {
    uint32_t time;
    int error;         // 1: an error line (a warning box); 0: another message
    std::string text;
};

// A timing report ([Options] TimingReport=N): its stamp and its figures. Its text is not kept: the
// reader takes a line for one only when it is exactly what FormatTimingText makes of the figures,
// so the page writes the very line back from them.
struct PlotTiming {
    uint32_t time;
    TimingFigures figures;
};

struct PlotRun {
    std::vector<PlotPoint> series[kPlotDevices + 1][kPlotControls];
    // Hats that gave compass points rather than degrees: drawn with compass labels.
    int compassHat[kPlotDevices + 1][kPlotControls];
    std::vector<PlotMark> marks;
    std::vector<PlotTiming> timing;  // drawn in a panel of their own, not as marks
    uint32_t firstTime, lastTime;
    int anyTime;             // set once a stamped line was read
    uint64_t lines, changes, errors, skipped, batches;
    int openingBanners, closingBanners;
};

// Feeds the whole text of a log through the reader into |run|. Each skipped line gets a line on
// |skipped| (when not null) naming |name|, the line number and why. Never fails: what it cannot
// read it skips.
void ReadLog(const char* bytes, size_t length, const char* name, PlotRun* run, FILE* skipped);

// ---- The page -------------------------------------------------------------------------------

enum {
    kPlotColumns = 960,  // the time line's width in pixels: one reduced sample per column
};

// Writes the whole page for |run| into |page|; |title| is the log's name shown in the header.
void WritePlotPage(const PlotRun& run, const char* title, std::string* page);

// ---- Files ------------------------------------------------------------------------------------

// The log that Quillmere.exe in the folder of |programPath| writes: that folder and
// "Quillmere.log" (the folder ends at the last '\\' or '/'; none: the current folder).
std::string DefaultLogPath(const char* programPath);
// |logPath| with its extension (a '.' in the last path component) replaced by ".html", or with
// ".html" added when it has none.
std::string DefaultChartPath(const char* logPath);
// The largest log the tool reads: far beyond hours of every control of sixteen devices moving,
// and what a 32-bit process can still hold beside the run it gives.
constexpr uint64_t kMaxLogBytes = 1024ull * 1024 * 1024;

enum LogFileResult {
    kLogRead,        // |bytes| holds the whole file
    kLogUnreadable,  // it could not be opened or read (errno says why)
    kLogTooLarge,    // it is longer than the limit (or never ends); |bytes| holds no more than that
};

// Reads the whole file at |path| into |bytes|, up to |limit| bytes. Returns a LogFileResult.
int ReadLogFile(const char* path, uint64_t limit, std::string* bytes);

// 1 when |a| and |b| both name an existing file and it is the same one, however spelled (the
// file system's identity of each: device and inode, or volume and file index on Windows); 0
// otherwise, also when either cannot be looked at.
int IsSameFile(const char* a, const char* b);
