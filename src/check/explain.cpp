// The words of the check. Every fact comes from the loader (the outcome and notes of its parse,
// the entry it stored) or from the feeder's conversions (what the first report carries); this
// file only puts them into sentences and suggests how to write a key instead.
#include "check/explain.h"

#include <cstdarg>
#include <cstring>

#include "feeder/feeder.h"

namespace {

const char* const kAxisNames[] = {"X", "Y", "Z", "R", "U", "V", "S", "T"};

// Appends to |out| (|size| bytes, NUL included) what |format| gives, cut to fit.
void Append(char* out, size_t size, const char* format, ...) {
    size_t used = strlen(out);
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    vsnprintf(out + used, size - used, format, args);
    va_end(args);
}

int IsAxis(int control) { return control <= kControlT; }
int IsButtons(int control) { return control >= kControlBtns1 && control <= kControlBtns4; }

int DeviceFed(int device) { return (ConfiguredMask >> (device - 1)) & 1u; }
int HatsAreSwitches(int device) { return (PovSwitchMask >> (device - 1)) & 1u; }

// The control in words: "X axis", "buttons 32-63", "hat 2".
void FormatControl(int control, char* out, size_t size) {
    if (IsAxis(control)) {
        FormatText(out, size, "%s axis", kAxisNames[control]);
    } else if (IsButtons(control)) {
        int group = control - kControlBtns1;
        FormatText(out, size, "buttons %d-%d", 32 * group, 32 * group + 31);
    } else {
        FormatText(out, size, "hat %d", control - kControlPov1 + 1);
    }
}

// The size a key of this control is usually written with, for a suggested fix.
int UsualSize(int device, int control) {
    if (IsAxis(control)) return 2;
    if (IsButtons(control)) return 4;
    return HatsAreSwitches(device) ? 1 : 2;
}

const char* SkipSpaces(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

int IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Device |device|'s first report as the cycle builds it from the table in force (no device has had
// a report in the checker, so it is built from the initial values).
DeviceReport FirstReport(int device) {
    DeviceReport report{};
    ConvertAxes(device, &report);
    ConvertButtonGroups(device, &report);
    ConvertHats(device, report.pov);
    return report;
}

uint32_t FirstButtons(const KeyRow* row) {
    DeviceReport report = FirstReport(row->device);
    return *ReportButtons(&report, row->control - kControlBtns1);
}

// What a control that this key does not feed does: the table's entry for it is all zero, or
// reads nothing, and the conversions make of that what they make of any zero entry.
void ExplainUnfed(KeyRow* row) {
    char control[32];
    FormatControl(row->control, control, sizeof control);
    if (!DeviceFed(row->device)) {
        FormatText(row->means, sizeof row->means, "device %d is not fed at all: no key of its section is used",
                 row->device);
    } else if (IsAxis(row->control)) {
        FormatText(row->means, sizeof row->means, "the %s gets no source: its field stays 0", control);
    } else if (IsButtons(row->control)) {
        uint32_t first = FirstButtons(row);
        if (first != 0) {
            FormatText(row->means, sizeof row->means, "%s: x%08X in the first report, then all off", control,
                     (unsigned)first);
        } else {
            FormatText(row->means, sizeof row->means, "%s stay off", control);
        }
    } else {
        FormatText(row->means, sizeof row->means, "%s points North from the device's second report on",
                   control);
    }
}

// The first report's axis position, on the log's centred scale, in words.
void FormatFirstAxis(const KeyRow* row, char* out, size_t size) {
    DeviceReport report = FirstReport(row->device);
    int32_t centred = 16384 - *ReportAxis(&report, row->control);
    if (centred == 0) {
        FormatText(out, size, "centre");
    } else if (centred == -16384) {
        FormatText(out, size, "the end %d gives", (int)row->entry.firstRangeEnd);
    } else if (centred == 16383) {
        FormatText(out, size, "the end %d gives", (int)row->entry.secondRangeEnd);
    } else {
        FormatText(out, size, "%d on the log's scale of -16384 to 16383", (int)centred);
    }
}

// What a control fed by |row|'s entry does.
void ExplainUsed(KeyRow* row, const ParseNotes* notes) {
    const MappingEntry* e = &row->entry;
    int bytes = e->size < 0 ? -e->size : e->size;
    char control[32];
    FormatControl(row->control, control, sizeof control);
    if (IsAxis(row->control)) {
        char first[64];
        FormatFirstAxis(row, first, sizeof first);
        FormatText(row->means, sizeof row->means, "%s <- offset %04X, %s%d-bit; %d gives one end, %d the other; "
                 "first report: %s", control, e->sourceOffset,
                 e->size < 0 ? "signed " : bytes == 4 ? "" : "unsigned ", 8 * bytes,
                 (int)e->firstRangeEnd, (int)e->secondRangeEnd, first);
    } else if (IsButtons(row->control)) {
        int group = row->control - kControlBtns1;
        FormatText(row->means, sizeof row->means, "%s <- offset %04X, one bit each", control, e->sourceOffset);
        if (bytes < 4) {
            Append(row->means, sizeof row->means, "; a %d-byte value: buttons %d-%d only", bytes, 32 * group,
                   32 * group + 8 * bytes - 1);
        }
        if (e->size < 0) Append(row->means, sizeof row->means, " (the sign plays no part)");
        Append(row->means, sizeof row->means, "; first report: x%08X",
               (unsigned)FirstButtons(row));
    } else if (HatsAreSwitches(row->device)) {
        FormatText(row->means, sizeof row->means, "%s <- offset %04X, 4-way: its first byte 0 North, 1 East, "
                 "2 South, 3 West, 255 centred; first report: centred", control, e->sourceOffset);
    } else {
        FormatText(row->means, sizeof row->means, "%s <- offset %04X, %d byte%s of hundredths of a degree, 0 to "
                 "35999 (more wraps round%s); first report: centred", control, e->sourceOffset, bytes,
                 bytes == 1 ? "" : "s", bytes == 4 ? ", a negative value centres it" : "");
    }
    if (IsButtons(row->control) && notes->fieldsGiven >= 4) {
        Append(row->means, sizeof row->means, "; the range is not used by buttons");
    } else if (!IsAxis(row->control) && !IsButtons(row->control) && notes->fieldsGiven >= 3) {
        Append(row->means, sizeof row->means, "; initial value and range are not used by a hat");
    }
}

void ExplainSizeChange(KeyRow* row, const ParseNotes* notes) {
    int read = notes->sizeRead;
    int lowBits = (int8_t)(uint8_t)read;
    int size = row->entry.size;
    if (lowBits != read && lowBits == size) {
        Append(row->why, sizeof row->why, "size %d -> %d (only its low 8 bits count)", read, size);
    } else if (lowBits != read) {
        Append(row->why, sizeof row->why, "size %d -> %d (only its low 8 bits count, %d, and a size stops at %d)",
               read, size, lowBits, size);
    } else {
        Append(row->why, sizeof row->why, "size %d -> %d (a size stops at %d)", read, size, size);
    }
    Append(row->fix, sizeof row->fix, "%swrite the size as %d", row->fix[0] ? "; " : "", size);
}

void ExplainAccepted(KeyRow* row, const ParseNotes* notes) {
    const MappingEntry* e = &row->entry;
    int cut = notes->offsetRead > 0xFFFFu;
    if (e->sourceOffset == 0) {
        row->verdict = kVerdictReadsNothing;
        FormatText(row->why, sizeof row->why, "offset %X keeps only its low 16 bits, 0000, so nothing is read",
                 (unsigned)notes->offsetRead);
        FormatText(row->fix, sizeof row->fix, "write an offset of 1 to FFFF");
        ExplainUnfed(row);
        return;
    }
    if (e->size == 0) {
        row->verdict = kVerdictReadsNothing;
        FormatText(row->why, sizeof row->why, "no size, so no byte is read");
        FormatText(row->fix, sizeof row->fix, "add the size to read it: %s=%s,%d", row->key, row->written,
                 UsualSize(row->device, row->control));
        ExplainUnfed(row);
        return;
    }
    if (cut) {
        Append(row->why, sizeof row->why, "offset %X -> %04X (only its low 16 bits count)", (unsigned)notes->offsetRead,
               e->sourceOffset);
        Append(row->fix, sizeof row->fix, "write the offset as %04X", e->sourceOffset);
    }
    if (notes->sizeRead != e->size) {
        if (row->why[0] != '\0') Append(row->why, sizeof row->why, "; ");
        ExplainSizeChange(row, notes);
    }
    // Only an axis uses the range, so only there is the moved end worth a word.
    if (IsAxis(row->control) && notes->rangeEndsMoved) {
        if (row->why[0] != '\0') Append(row->why, sizeof row->why, "; ");
        if (notes->fieldsGiven < 4) {
            Append(row->why, sizeof row->why, "no range given, so its ends are %d and %d", (int)e->firstRangeEnd,
                   (int)e->secondRangeEnd);
        } else {
            Append(row->why, sizeof row->why, "equal range ends made one apart, %d and %d", (int)e->firstRangeEnd,
                   (int)e->secondRangeEnd);
        }
        Append(row->fix, sizeof row->fix, "%sgive the two values that should put the axis at its ends as "
               "fields 4 and 5", row->fix[0] ? "; " : "");
    }
    row->verdict = row->why[0] != '\0' ? kVerdictAdjusted : kVerdictUsed;
    ExplainUsed(row, notes);
}

void ExplainSkipped(KeyRow* row, ParseOutcome outcome, const ParseNotes* notes) {
    row->verdict = kVerdictSkipped;
    const char* p = SkipSpaces(row->written);
    int usual = UsualSize(row->device, row->control);
    switch (outcome) {
    case kSkippedOffsetZero:
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && ParseHex(p + 2) != 0) {
            FormatText(row->why, sizeof row->why, "the offset reads as 0, the x of 0x ends it");
            FormatText(row->fix, sizeof row->fix, "write the offset without 0x: %s=%s", row->key, p + 2);
        } else if ((p[0] == 'x' || p[0] == 'X') && ParseHex(p + 1) != 0) {
            FormatText(row->why, sizeof row->why, "the offset reads as 0, an x cannot begin it");
            FormatText(row->fix, sizeof row->fix, "write the offset without x: %s=%s", row->key, p + 1);
        } else if (IsHexDigit(p[0])) {
            FormatText(row->why, sizeof row->why, "the offset is 0, which stands for none");
            FormatText(row->fix, sizeof row->fix, "write the simulator offset, 1 to FFFF in hexadecimal");
        } else {
            FormatText(row->why, sizeof row->why, "the offset reads as 0, it must begin with a hexadecimal digit");
            FormatText(row->fix, sizeof row->fix, "write the offset in hexadecimal, without a prefix or sign: "
                     "%s=0BC0,%d", row->key, usual);
        }
        break;
    case kSkippedNoComma:
        if (IsAxis(row->control)) {
            FormatText(row->why, sizeof row->why, "an axis needs a size");
        } else {
            FormatText(row->why, sizeof row->why, "Btns1 needs a size (only Btns2-4 and the hats may go without, "
                     "and then read nothing)");
        }
        FormatText(row->fix, sizeof row->fix, "add the bytes to read (1 to 4, negative for a signed value): %s=%s,%d",
                 row->key, row->written, usual);
        break;
    default:
        if (notes->sizeRead != 0) {
            FormatText(row->why, sizeof row->why, "size %d counts as 0 (only its low 8 bits are used)",
                     (int)notes->sizeRead);
        } else {
            FormatText(row->why, sizeof row->why, "the size reads as 0");
        }
        FormatText(row->fix, sizeof row->fix, "write a size of 1 to 4 (negative for a signed value) after the "
                 "first comma");
        break;
    }
    ExplainUnfed(row);
}

void ExplainPovSwitch(KeyRow* row, DWORD length, int hasEquals) {
    if (length == 0) {
        row->verdict = kVerdictSkipped;
        FormatText(row->why, sizeof row->why, "%s", hasEquals ? "no value" : "the line has no '='");
        FormatText(row->means, sizeof row->means, "the hats are continuous");
        FormatText(row->fix, sizeof row->fix, "write POVswitch=Yes for 4-way hats, or leave the line out");
        return;
    }
    row->verdict = kVerdictUsed;
    if (SaysYes(row->written)) {
        FormatText(row->means, sizeof row->means, "the device's hats are 4-way switches; taking this back "
                 "takes effect only when Quillmere starts again");
    } else {
        FormatText(row->means, sizeof row->means, "the device's hats are continuous: only a value beginning with "
                 "Yes makes them 4-way switches (and a Yes taken back holds until Quillmere starts again)");
    }
}

int LowerCaseStartsWith(const char* text, const char* prefix, const char** rest) {
    size_t n = strlen(prefix);
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != prefix[i]) return 0;
    }
    *rest = text + n;
    return 1;
}

// The number written after a name, when it is all digits (at most four); -1 otherwise.
int TrailingNumber(const char* text) {
    if (*text == '\0' || strlen(text) > 4) return -1;
    int value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

}  // namespace

void FormatText(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(out, size, format, args);
    va_end(args);
}

void FormatSize(int size, char* out, size_t sizeOfOut) {
    int bytes = size < 0 ? -size : size;
    FormatText(out, sizeOfOut, "%s%d byte%s", size < 0 ? "signed " : "", bytes, bytes == 1 ? "" : "s");
}

void ExplainReading(KeyRow* row, DWORD length, ParseOutcome outcome, const ParseNotes* notes,
                    int hasEquals) {
    if (row->control == kPovSwitchKey) {
        ExplainPovSwitch(row, length, hasEquals);
        return;
    }
    if (length == 0) {
        row->verdict = kVerdictSkipped;
        FormatText(row->why, sizeof row->why, "%s", hasEquals ? "no value" : "the line has no '='");
        FormatText(row->fix, sizeof row->fix, "write the offset and the size after the '=': %s=0BC0,%d", row->key,
                 UsualSize(row->device, row->control));
        ExplainUnfed(row);
        return;
    }
    if (outcome == kKeyAccepted) {
        ExplainAccepted(row, notes);
    } else {
        ExplainSkipped(row, outcome, notes);
    }
}

void ExplainOtherKey(KeyRow* row) {
    row->verdict = kVerdictIgnored;
    FormatText(row->why, sizeof row->why, "not a key of a device section");
    FormatText(row->means, sizeof row->means, "nothing reads it");
    const char* rest;
    int number = -1;
    const char* name = row->key;
    size_t length = strlen(name);
    if (length == 5 && LowerCaseStartsWith(name + 1, "axis", &rest)) {  // Xaxis, yAxis
        for (int i = 0; i <= kControlT; ++i) {
            if (name[0] == kAxisNames[i][0] || name[0] == kAxisNames[i][0] + 32) {
                FormatText(row->fix, sizeof row->fix, "did you mean %s?", kAxisNames[i]);
            }
        }
    } else if (LowerCaseStartsWith(name, "btns", &rest) || LowerCaseStartsWith(name, "btn", &rest) ||
               LowerCaseStartsWith(name, "buttons", &rest) || LowerCaseStartsWith(name, "button", &rest)) {
        number = TrailingNumber(rest);
        if (number >= 1 && number <= 4) {
            FormatText(row->fix, sizeof row->fix, "did you mean Btns%d?", number);
        } else {
            FormatText(row->fix, sizeof row->fix, "the button groups are Btns1 to Btns4");
        }
    } else if (LowerCaseStartsWith(name, "pov", &rest) || LowerCaseStartsWith(name, "hat", &rest)) {
        number = TrailingNumber(rest);
        if (number >= 1 && number <= 4) {
            FormatText(row->fix, sizeof row->fix, "did you mean POV%d?", number);
        } else if (strstr(rest, "switch") != nullptr || strstr(rest, "Switch") != nullptr) {
            FormatText(row->fix, sizeof row->fix, "did you mean POVswitch?");
        } else {
            FormatText(row->fix, sizeof row->fix, "the hats are POV1 to POV4");
        }
    }
    if (row->fix[0] == '\0') {
        FormatText(row->fix, sizeof row->fix, "a device section knows X, Y, Z, R, U, V, S, T, Btns1 to Btns4, "
                 "POV1 to POV4 and POVswitch");
    }
}

void ExplainUnreadSection(const char* name, char* out, size_t size) {
    static const char kReadSections[] = "Quillmere reads only [Joystick1] to [Joystick16], [Logging] and [Options]";
    const char* rest;
    if (!LowerCaseStartsWith(name, "joystick", &rest) || *rest == '\0') {
        FormatText(out, size, "%s", kReadSections);
        return;
    }
    // The digits of what follows, and whether anything else stands among them.
    int digits = 0, others = 0, value = 0, leadingZero = 0;
    for (const char* p = rest; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (digits == 0 && *p == '0') leadingZero = 1;
            if (value < 1000) value = value * 10 + (*p - '0');
            ++digits;
        } else {
            ++others;
        }
    }
    if (digits == 0) {
        FormatText(out, size, "%s", kReadSections);
    } else if (value < 1 || value > kDeviceCount) {
        FormatText(out, size, "devices run from 1 to 16, [Joystick1] to [Joystick16]");
    } else if (others > 0) {
        FormatText(out, size, "write [Joystick%d], the number right after the word", value);
    } else if (leadingZero) {
        FormatText(out, size, "write [Joystick%d], without a leading zero", value);
    } else {
        FormatText(out, size, "%s", kReadSections);
    }
}

int ExplainRangeNotSpanned(const MappingEntry* entry, char* out, size_t size) {
    int bytes = entry->size < 0 ? -entry->size : entry->size;
    if (bytes == 0 || bytes == 4) return 0;  // a 4-byte value is read as any signed 32-bit number
    int64_t lowest = entry->size < 0 ? -((int64_t)1 << (8 * bytes - 1)) : 0;
    int64_t highest = entry->size < 0 ? ((int64_t)1 << (8 * bytes - 1)) - 1 : ((int64_t)1 << (8 * bytes)) - 1;
    int64_t lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    int64_t hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    if (lo >= lowest && hi <= highest) return 0;
    char sizeText[32];
    FormatSize(entry->size, sizeText, sizeof sizeText);
    FormatText(out, size, "reads %s, which give %d to %d, but its range runs %d to %d: ", sizeText, (int)lowest,
             (int)highest, (int)entry->firstRangeEnd, (int)entry->secondRangeEnd);
    int64_t from = lo > lowest ? lo : lowest;
    int64_t to = hi < highest ? hi : highest;
    if (from > to) {
        Append(out, size, "the axis stays at one end");
    } else {
        int64_t perMille = (to - from + 1) * 1000 / (hi - lo + 1);
        if (perMille == 0) {
            Append(out, size, "the axis moves over less than 0.1%% of its travel");
        } else {
            Append(out, size, "the axis moves over only %d.%d%% of its travel", (int)(perMille / 10),
                   (int)(perMille % 10));
        }
    }
    return 1;
}

int ExplainInitialOutside(const MappingEntry* entry, char* out, size_t size) {
    int32_t lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    int32_t hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    if (entry->initialValue >= lo && entry->initialValue <= hi) return 0;
    FormatText(out, size, "initial value %d lies outside its range %d to %d: the first report puts the axis at "
             "an end", (int)entry->initialValue, (int)entry->firstRangeEnd, (int)entry->secondRangeEnd);
    return 1;
}
