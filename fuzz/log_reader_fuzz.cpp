// Fuzzes quillmere-plot's reader and page with arbitrary log bytes. Every line the reader takes
// as a change line must be exactly the line the program would have written for that event (so
// no damaged line passes for a value), and so must every timing report it keeps; every line is
// accounted for, and the page is always whole and well-formed UTF-8, whatever bytes the log holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plot/plot.h"

namespace {

// The line the program writes for a change event, formed by the writer's own functions
// (log/log_line.h): "% 9d: Joy %d: %s = value\r\n".
std::string FormatChange(const LogEvent& e) {
    ChangeForm form = e.control < kFirstButtonGroup ? kFormAxis
                      : e.control < kFirstHat       ? kFormButtons
                      : e.hat == kHatOff            ? kFormHatOff
                      : e.hat == kHatCompass        ? kFormHatCompass
                                                    : kFormHatDegrees;
    if (form == kFormHatCompass && (e.value < 0 || e.value > 3)) abort();
    char text[128];
    FormatChangeText(text, sizeof text, e.device, e.control, form, e.value);
    char line[160];
    FormatStampedText(line, sizeof line, (int32_t)e.stamp, text);
    return line;
}

// 1 when |text| is well-formed UTF-8 throughout: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short.
int IsWellFormedUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return 0;
        for (size_t k = 1; k < n; ++k) {
            if (((unsigned char)text[i + k] & 0xC0) != 0x80) return 0;
        }
        unsigned char second = n > 1 ? (unsigned char)text[i + 1] : 0x80;
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F)) {
            return 0;
        }
        i += n;
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = (const char*)data;
    size_t lines = 0;
    for (size_t at = 0; at < size;) {
        const char* feed = (const char*)memchr(bytes + at, '\n', size - at);
        size_t length = feed != nullptr ? (size_t)(feed - (bytes + at)) + 1 : size - at;
        LogEvent e;
        LogLineKind kind = ParseLogLine(bytes + at, length, &e);
        if (kind == kLineChange) {
            if (e.device < 1 || e.device > kPlotDevices || e.control < 0 || e.control >= kPlotControls) abort();
            if (FormatChange(e) != std::string(bytes + at, length)) abort();
        }
        if ((kind == kLineJunk || kind == kLineTruncated) && e.why == nullptr) abort();
        if (kind == kLineTruncated && feed != nullptr) abort();
        at += length;
        ++lines;
    }

    static PlotRun run;
    run = PlotRun();
    ReadLog(bytes, size, "fuzz.log", &run, nullptr);
    if (run.lines != lines) abort();
    if (run.changes + run.skipped + run.batches > run.lines) abort();
    // A timing report is kept only as the program writes it: its line, formed again from its
    // figures, stands in the input as a stamped line of its own.
    for (const PlotTiming& t : run.timing) {
        char text[512];
        FormatTimingText(text, sizeof text, t.figures);
        char line[600];
        int n = FormatStampedText(line, sizeof line, (int32_t)t.time, text);
        if (n <= 0 || (size_t)n >= sizeof line) abort();
        if (std::string(bytes, size).find(std::string(line, (size_t)n)) == std::string::npos) abort();
    }
    std::string page;
    WritePlotPage(run, "fuzz.log", &page);
    static const char kEnd[] = "</body></html>\n";
    if (page.size() < sizeof kEnd || page.compare(page.size() - (sizeof kEnd - 1), sizeof kEnd - 1, kEnd) != 0) abort();
    if (!IsWellFormedUtf8(page)) abort();
    // The timing panel comes with reports, and only then.
    if ((page.find("<section class=\"timing\"") != std::string::npos) != !run.timing.empty()) abort();
    return 0;
}
