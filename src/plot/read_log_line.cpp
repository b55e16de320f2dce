// The log reader: one line of the log file to one event. It accepts exactly what the program
// writes (the forms of log/log_line.h) ("% 9d: %s\r\n" stamped lines, the batches' bare line feeds, the two banners, the change
// lines in their five forms, the error reports) and names everything else junk, so a chart never
// shows a value the program did not log: a damaged line is skipped, not half read.
#include <cstring>

#include "platform/ascii.h"
#include "plot/plot.h"

namespace {

// The lengths of the fixed pieces of a line (log/log_line.h), without their NULs.
constexpr size_t kChangeLeadLength = sizeof kChangeLead - 1;
constexpr size_t kChangeEqualsLength = sizeof kChangeEquals - 1;
constexpr size_t kErrorLeadLength = sizeof kErrorLead - 1;
constexpr size_t kErrorNoCodeLength = sizeof kErrorNoCode - 1;
constexpr size_t kErrorCodeEndLength = sizeof kErrorCodeEnd - 1;
static_assert(sizeof kLogStampEnd == 3 && kLogStampEnd[0] == ':' && kLogStampEnd[1] == ' ',
              "the stamp is read as a number, a colon and a blank");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Equals(const char* text, size_t length, const char* word) {
    return length == strlen(word) && memcmp(text, word, length) == 0;
}

bool StartsWith(const char* text, size_t length, const char* word) {
    size_t n = strlen(word);
    return length >= n && memcmp(text, word, n) == 0;
}

// A signed decimal as printf's %d writes it: an optional '-', then digits without a leading zero
// (but "0"), within the 32-bit range. The whole of text[0, length) must be the number.
bool ParseDecimal(const char* text, size_t length, int64_t* out) {
    size_t i = 0;
    bool negative = length > 0 && text[0] == '-';
    if (negative) i = 1;
    size_t digits = length - i;
    if (digits == 0 || digits > 10) return false;
    if (text[i] == '0' && digits > 1) return false;
    if (negative && text[i] == '0') return false;  // "-0" is never printed
    int64_t value = 0;
    for (; i < length; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *out = value;
    return true;
}

// The stamp "% 9d: ": at least nine characters before the colon, a non-negative number always led
// by a blank. Returns the length of the stamp and its ": ", or 0 when the line has none.
size_t ParseStamp(const char* text, size_t length, uint32_t* stamp) {
    // The widest stamp: "-2147483648", eleven characters, then the colon.
    const char* colon = (const char*)memchr(text, ':', length < 12 ? length : 12);
    if (colon == nullptr) return 0;
    size_t width = (size_t)(colon - text);
    if (width < (size_t)kLogStampWidth || width + 1 >= length || colon[1] != ' ') return 0;
    size_t blanks = 0;
    while (blanks < width && text[blanks] == ' ') ++blanks;
    int64_t value;
    if (!ParseDecimal(text + blanks, width - blanks, &value)) return 0;
    if (value >= 0 && blanks == 0) return 0;  // the blank flag puts one before every sign-less number
    // Padding only up to the stamp's width.
    if (value < 0 && width > (size_t)kLogStampWidth && blanks > 0) return 0;
    if (value >= 0 && width > (size_t)kLogStampWidth && blanks != 1) return 0;
    *stamp = (uint32_t)(int32_t)value;
    return width + 2;
}

LogLineKind Junk(LogEvent* event, const char* why) {
    event->kind = kLineJunk;
    event->why = why;
    return kLineJunk;
}

// "Joy %d: LABEL = value", all of it: a line that begins like a change line but does not parse to
// the end is damaged, not a message.
LogLineKind ParseChange(const char* text, size_t length, LogEvent* event) {
    const char* end = text + length;
    const char* p = text + kChangeLeadLength;
    const char* colon = (const char*)memchr(p, ':', (size_t)(end - p));
    int64_t device;
    if (colon == nullptr || !ParseDecimal(p, (size_t)(colon - p), &device) || device < 1 ||
        device > kPlotDevices || end - colon < 2 || colon[1] != ' ') {
        return Junk(event, "damaged change line: no device number 1 to 16");
    }
    p = colon + 2;
    int control = -1;
    for (int c = 0; c < kPlotControls; ++c) {
        size_t n = strlen(kChangeLabels[c]);
        if ((size_t)(end - p) > n + kChangeEqualsLength && memcmp(p, kChangeLabels[c], n) == 0 &&
            memcmp(p + n, kChangeEquals, kChangeEqualsLength) == 0) {
            control = c;
            p += n + kChangeEqualsLength;
            break;
        }
    }
    if (control < 0) return Junk(event, "damaged change line: no control label");
    size_t valueLength = (size_t)(end - p);
    event->device = (int)device;
    event->control = control;

    if (control < kFirstButtonGroup) {
        // 16384 minus the low 16 bits of the field: -49151 to 16384.
        int64_t value;
        if (!ParseDecimal(p, valueLength, &value) || value < -49151 || value > 16384) {
            return Junk(event, "damaged change line: axis value");
        }
        event->value = (int32_t)value;
    } else if (control < kFirstHat) {
        if (valueLength != 9 || p[0] != 'x') return Junk(event, "damaged change line: button bits");
        uint32_t bits = 0;
        for (int i = 1; i < 9; ++i) {
            // The log writes upper-case digits only (%08X): a lower-case one is not its own.
            int digit = HexDigitValue(p[i]);
            if (digit < 0 || AsciiUpper(p[i]) != p[i]) return Junk(event, "damaged change line: button bits");
            bits = bits << 4 | (uint32_t)digit;
        }
        event->value = (int32_t)bits;
    } else if (Equals(p, valueLength, kHatOffText)) {
        event->hat = kHatOff;
        event->value = -1;
    } else {
        for (int code = 0; code < 4; ++code) {
            if (Equals(p, valueLength, kCompassNames[code])) {
                event->hat = kHatCompass;
                event->value = code;
                event->kind = kLineChange;
                return kLineChange;
            }
        }
        // "%.2f" of a signed 32-bit value over 100: digits, a point, exactly two decimals.
        if (valueLength < 4 || p[valueLength - 3] != '.' || !IsDigit(p[valueLength - 2]) ||
            !IsDigit(p[valueLength - 1])) {
            return Junk(event, "damaged change line: hat value");
        }
        int64_t whole;
        const char* wholeText = p;
        size_t wholeLength = valueLength - 3;
        bool negative = wholeText[0] == '-';
        // "-0.50" prints a minus before a zero whole part, which ParseDecimal would refuse.
        if (negative && wholeLength == 2 && wholeText[1] == '0') {
            whole = 0;
        } else if (!ParseDecimal(wholeText, wholeLength, &whole)) {
            return Junk(event, "damaged change line: hat value");
        }
        int64_t fraction = (p[valueLength - 2] - '0') * 10 + (p[valueLength - 1] - '0');
        if (negative && whole == 0 && fraction == 0) return Junk(event, "damaged change line: hat value");
        int64_t hundredths = whole * 100 + (negative ? -fraction : fraction);
        if (hundredths < INT32_MIN || hundredths > INT32_MAX) return Junk(event, "damaged change line: hat value");
        event->hat = kHatDegrees;
        event->value = (int32_t)hundredths;
    }
    event->kind = kLineChange;
    return kLineChange;
}

// "Error %d reported: %s" or "Error: %s", as ReportError formats them.
bool ParseError(const char* text, size_t length, LogEvent* event) {
    if (StartsWith(text, length, kErrorNoCode)) {
        event->errorCode = 0;
        event->text = text + kErrorNoCodeLength;
        event->textLength = length - kErrorNoCodeLength;
        return true;
    }
    if (!StartsWith(text, length, kErrorLead)) return false;
    const char* end = text + length;
    const char* number = text + kErrorLeadLength;
    const char* after = number;
    while (after < end && (IsDigit(*after) || (*after == '-' && after == number))) ++after;
    int64_t code;
    if (!ParseDecimal(number, (size_t)(after - number), &code)) return false;
    if (!StartsWith(after, (size_t)(end - after), kErrorCodeEnd)) return false;
    event->errorCode = (int)code;
    event->text = after + kErrorCodeEndLength;
    event->textLength = (size_t)(end - event->text);
    return true;
}

}  // namespace

LogLineKind ParseLogLine(const char* line, size_t length, LogEvent* event) {
    memset(event, 0, sizeof *event);
    if (length == 0 || line[length - 1] != '\n') {
        // The program writes whole lines; one without its line feed is the last of a log whose
        // writer stopped mid-line. Its value may be cut short, so it is not read.
        event->kind = kLineTruncated;
        event->why = "last line cut off before its line end";
        return kLineTruncated;
    }
    if (length == 1) {
        event->kind = kLineBatchEnd;
        return kLineBatchEnd;
    }
    // A stamped text ends in CR LF; one that ends in a bare line feed held a line feed of its own
    // (the acquisition's two-line messages), and its rest follows on the next line.
    size_t textEnd = length - 1;
    int continues = 1;
    if (line[textEnd - 1] == '\r') {
        --textEnd;
        continues = 0;
    }
    if (memchr(line, '\r', textEnd) != nullptr) return Junk(event, "carriage return inside the line");
    if (memchr(line, '\0', textEnd) != nullptr) return Junk(event, "NUL byte inside the line");

    if (!continues && (Equals(line, textEnd, kLogOpeningBanner) || Equals(line, textEnd, kLogClosingBanner))) {
        event->kind = kLineBanner;
        event->opened = Equals(line, textEnd, kLogOpeningBanner);
        return kLineBanner;
    }
    size_t stampLength = ParseStamp(line, textEnd, &event->stamp);
    if (stampLength == 0) {
        if (continues) return Junk(event, "no stamp and no CR LF");
        event->kind = kLineContinuation;
        event->text = line;
        event->textLength = textEnd;
        return kLineContinuation;
    }
    const char* text = line + stampLength;
    size_t textLength = textEnd - stampLength;
    event->continues = continues;
    if (StartsWith(text, textLength, kChangeLead)) {
        if (continues) return Junk(event, "change line without its CR");
        return ParseChange(text, textLength, event);
    }
    if (ParseError(text, textLength, event)) {
        event->kind = kLineError;
        return kLineError;
    }
    event->kind = kLineMessage;
    event->text = text;
    event->textLength = textLength;
    return kLineMessage;
}
