// The model of a run: every line of the log through the reader, each change line appended to its
// control's series, timing reports kept with their figures, errors and other messages kept as
// marks on the time line. A log cut short, one with damaged or foreign lines, or one begun when
// logging was switched on mid-run still gives what it holds: a line that cannot be read is
// skipped and named, the rest stands.
#include <cstring>

#include "plot/plot.h"

namespace {

// Prints one skipped line: where it is, why, and its start, with anything unprintable shown as
// '?', so the message stays one line on any terminal.
void ReportSkipped(FILE* out, const char* name, uint64_t number, const char* why, const char* line,
                   size_t length) {
    if (out == nullptr) return;
    char excerpt[61];
    size_t n = 0;
    for (size_t i = 0; i < length && n < sizeof excerpt - 1; ++i) {
        unsigned char c = (unsigned char)line[i];
        if (c == '\r' || c == '\n') continue;
        excerpt[n++] = (c < 0x20 || c == 0x7F) ? '?' : (char)c;
    }
    excerpt[n] = '\0';
    fprintf(out, "%s:%llu: skipped: %s: \"%s%s\"\n", name, (unsigned long long)number, why, excerpt,
            length > sizeof excerpt - 1 ? "..." : "");
}

// The value a series keeps for a hat's line: hundredths of a degree; a compass point as its
// bearing, so both kinds share one scale; a centred hat as kHatOffValue.
int32_t HatValue(const LogEvent& e) {
    if (e.hat == kHatOff) return kHatOffValue;
    if (e.hat == kHatCompass) return e.value * 9000;
    return e.value;
}

}  // namespace

void ReadLog(const char* bytes, size_t length, const char* name, PlotRun* run, FILE* skipped) {
    PlotMark* open = nullptr;  // a message whose rest is on the next line
    size_t at = 0;
    while (at < length) {
        const char* line = bytes + at;
        const char* feed = (const char*)memchr(line, '\n', length - at);
        size_t lineLength = feed != nullptr ? (size_t)(feed - line) + 1 : length - at;
        at += lineLength;
        ++run->lines;

        LogEvent e;
        LogLineKind kind = ParseLogLine(line, lineLength, &e);
        bool stamped = kind == kLineChange || kind == kLineError || kind == kLineMessage;
        if (stamped && run->anyTime && e.stamp < run->lastTime) {
            kind = kLineJunk;
            e.why = "stamp earlier than the line before";
        }
        if (kind == kLineContinuation && open == nullptr) {
            kind = kLineJunk;
            e.why = "text without a stamp";
        }
        PlotMark* wasOpen = open;
        open = nullptr;
        stamped = kind == kLineChange || kind == kLineError || kind == kLineMessage;
        if (stamped) {
            if (!run->anyTime) run->firstTime = e.stamp;
            run->lastTime = e.stamp;
            run->anyTime = 1;
        }

        switch (kind) {
        case kLineBatchEnd:
            ++run->batches;
            break;
        case kLineBanner:
            if (e.opened) ++run->openingBanners; else ++run->closingBanners;
            break;
        case kLineChange: {
            int32_t value = e.control >= kFirstHat ? HatValue(e) : e.value;
            if (e.control >= kFirstHat && e.hat == kHatCompass) run->compassHat[e.device][e.control] = 1;
            run->series[e.device][e.control].push_back(PlotPoint{e.stamp, value});
            ++run->changes;
            break;
        }
        case kLineError: {
            char head[40];
            FormatErrorText(head, sizeof head, e.errorCode, "");  // the box's text as it was logged
            run->marks.push_back(PlotMark{e.stamp, 1, std::string(head) + std::string(e.text, e.textLength)});
            ++run->errors;
            if (e.continues) open = &run->marks.back();
            break;
        }
        case kLineMessage: {
            // The program writes a timing report on one line; a text that runs on past a line
            // feed of its own is some other message, however it begins.
            TimingFigures figures;
            if (!e.continues && ParseTimingText(e.text, e.textLength, &figures)) {
                run->timing.push_back(PlotTiming{e.stamp, figures});
                break;
            }
            run->marks.push_back(PlotMark{e.stamp, 0, std::string(e.text, e.textLength)});
            if (e.continues) open = &run->marks.back();
            break;
        }
        case kLineContinuation:
            wasOpen->text += '\n';
            wasOpen->text.append(e.text, e.textLength);
            break;
        case kLineTruncated:
        case kLineJunk:
            ++run->skipped;
            ReportSkipped(skipped, name, run->lines, e.why, line, lineLength);
            break;
        }
    }
}
