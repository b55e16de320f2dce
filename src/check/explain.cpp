// The words of the check. Every fact comes from the loader (the outcome and notes of its parse,
// the entry it stored) or from the feeder's conversions (what the first report carries); this
// file only puts them into sentences and suggests how to write a key instead.
#include "check/explain.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "feeder/feeder.h"
#include "platform/ascii.h"

namespace {

// The controls in words, from the controls' list: "X axis", "buttons 32-63", "hat 2".
#define CONTROL_WORDS(index, key, label, usage, driverName, field, words) words,
// Indexed by control number; the entries come in the order of the DEVICE_CONTROLS list, so the
// array and the list must keep the same order and count.
const char* const kControlWords[kControlCount] = {DEVICE_CONTROLS(CONTROL_WORDS)};
#undef CONTROL_WORDS

// Axes are the controls from 0 up to kControlT, so this holds only while the axes come first in
// the controls' list.
int IsAxis(int control) { return control <= kControlT; }
// In this file, a control that is neither an axis nor a button group is treated as a hat.
int IsButtons(int control) { return control >= kControlBtns1 && control <= kControlBtns4; }

// Devices are numbered from 1, so device 1 is bit 0 of the mask. For example, a mask of 0x5 marks
// devices 1 and 3 as fed.
int DeviceFed(int device) { return (ConfiguredMask >> (device - 1)) & 1u; }
// Uses the same bit numbering as DeviceFed, here on the POVswitch mask.
int HatsAreSwitches(int device) { return (PovSwitchMask >> (device - 1)) & 1u; }

// The size a key of this control is usually written with, for a suggested fix.
int UsualSize(int device, int control) {
    // The usual sizes are 2 bytes for an axis, 4 for a 32-button group, and 1 for a 4-way hat or 2
    // for a continuous one.
    if (IsAxis(control)) return 2;
    if (IsButtons(control)) return 4;
    return HatsAreSwitches(device) ? 1 : 2;
}

// Device |device|'s first report as the cycle builds it from the table in force (no device has had
// a report in the checker, so it is built from the initial values).
DeviceReport FirstReport(int device) {
    // The report is zero-initialised, so any field the conversions leave alone reads as 0.
    DeviceReport report{};
    ConvertAxes(device, &report);
    ConvertButtonGroups(device, &report);
    ConvertHats(device, report.pov);
    return report;
}

// The group index is counted from Btns1, so Btns3 reads the report's third 32-bit word of buttons.
uint32_t FirstButtons(const KeyRow* row) {
    DeviceReport report = FirstReport(row->device);
    return *ReportButtons(&report, row->control - kControlBtns1);
}

// What a control that this key does not feed does: the table's entry for it is all zero, or
// What a control that this key does not feed does: the table's entry for it is all zero, or
// reads nothing, and the conversions make of that what they make of any zero entry.
void ExplainUnfed(KeyRow* row) {
    // The text is copied into a std::string so the branches below can join it with '+'.
    std::string control = kControlWords[row->control];
    // An unfed device is reported first, because the per-control cases below would not apply to
    // it.
    if (!DeviceFed(row->device)) {
        row->means = FormatText("device %d is not fed at all: no key of its section is used", row->device);
    } else if (IsAxis(row->control)) {
        row->means = FormatText("the %s gets no source: its field stays 0", control.c_str());
    } else if (IsButtons(row->control)) {
        // An unfed group can still carry bits in the first report, which the conversions build
        // from the initial values; after that it reads as all off.
        uint32_t first = FirstButtons(row);
        if (first != 0) {
            row->means = FormatText("%s: x%08X in the first report, then all off", control.c_str(), (unsigned)first);
        } else {
            row->means = control + " stay off";
        }
    } else {
        // A hat reading zero hundredths of a degree points North, so an unfed hat ends up there.
        row->means = control + " points North from the device's second report on";
    }
}

// The first report's axis position, on the log's centred scale, in words.
std::string FormatFirstAxis(const KeyRow* row) {
    DeviceReport report = FirstReport(row->device);
    // The report's axis runs from 1 to 32768. For example, 16384 gives 0 (centre), 32768 gives
    // -16384 (the first end) and 1 gives 16383 (the second end).
    int32_t centred = 16384 - *ReportAxis(&report, row->control);
    const MappingEntry* e = &row->entry;
    if (centred == 0) return "centre";
    // A floating entry names its ends as real numbers, while an integer entry keeps them in
    // firstRangeEnd and secondRangeEnd.
    if (e->floating) {
        if (centred == -16384) return FormatText("the end %.17g gives", e->realFirstEnd);
        if (centred == 16383) return FormatText("the end %.17g gives", e->realSecondEnd);
    } else {
        if (centred == -16384) return FormatText("the end %d gives", (int)e->firstRangeEnd);
        if (centred == 16383) return FormatText("the end %d gives", (int)e->secondRangeEnd);
    }
    return FormatText("%d on the log's scale of -16384 to 16383", (int)centred);
}

// What the program's own conversion makes of |value| served for a floating source: the row's
// control converted once as for a device past its first report, then the table put back.
uint32_t SampleReal(const KeyRow* row, double value) {
    // Writes the sample into the live table's own value buffer, runs the conversions, then
    // restores both the entry and primed. Without the restore, later rows and FirstReport would
    // see the sample instead of the table as loaded.
    MappingEntry* entry = &MappingTable[row->device][row->control];
    MappingEntry kept = *entry;
    int32_t primed = DeviceStates[row->device].primed;
    // A size of 4 is a float, so the double is narrowed before it is copied. Any other floating
    // size is stored as the 8-byte double.
    if (entry->size == 4) {
        float single = (float)value;
        memcpy(entry->valueBuffer, &single, sizeof single);
    } else {
        memcpy(entry->valueBuffer, &value, sizeof value);
    }
    // With primed set to 1, the conversion treats the device as past its first report, as the
    // comment above says.
    DeviceStates[row->device].primed = 1;
    DeviceReport report{};
    // Only the axis and hat conversions are run, since a floating source never feeds a button
    // group.
    ConvertAxes(row->device, &report);
    ConvertHats(row->device, report.pov);
    DeviceStates[row->device].primed = primed;
    *entry = kept;
    if (IsAxis(row->control)) return (uint32_t)*ReportAxis(&report, row->control);
    return report.pov[row->control - kControlPov1];
}

// "a double (F8)", "a float (F4)".
const char* FloatKind(const MappingEntry* e) { return e->size == 4 ? "a float (F4)" : "a double (F8)"; }

// A floating source in words, with what a few values give: the ends and the middle of an axis's
// range, a few headings of a hat.
void ExplainUsedReal(KeyRow* row) {
    const MappingEntry* e = &row->entry;
    std::string control = kControlWords[row->control];
    if (IsAxis(row->control)) {
        // The ends are ordered here, so a reversed range (first end above the second) yields the
        // same lo and hi.
        double lo = e->realFirstEnd < e->realSecondEnd ? e->realFirstEnd : e->realSecondEnd;
        double hi = e->realFirstEnd < e->realSecondEnd ? e->realSecondEnd : e->realFirstEnd;
        // The first test catches equal ends and a NaN. isinf catches a difference that overflows:
        // for example, ends of -1e308 and 1e308 are both finite, but their difference is infinite.
        if (!(hi - lo > 0.0) || std::isinf(hi - lo)) {
            row->means = FormatText("%s <- offset %04X, %s; its range ends %.17g and %.17g are too close or too "
                                    "far apart to scale: the field stays 0", control.c_str(), e->sourceOffset,
                                    FloatKind(e), e->realFirstEnd, e->realSecondEnd);
            return;
        }
        // Takes the midpoint of the ordered ends. For example, with ends -1 and 1 the middle is 0.
        double middle = lo + (hi - lo) / 2;
        // Each sample goes through SampleReal, so the numbers shown are the ones the program's own
        // conversion gives, not a formula repeated here.
        row->means = FormatText("%s <- offset %04X, %s; %.17g gives one end, %.17g the other; %.17g -> %u, "
                                "%.17g -> %u, %.17g -> %u on 1..32768; a NaN keeps the last position; first "
                                "report: %s", control.c_str(), e->sourceOffset, FloatKind(e), e->realFirstEnd,
                                e->realSecondEnd, lo, (unsigned)SampleReal(row, lo), middle,
                                (unsigned)SampleReal(row, middle), hi, (unsigned)SampleReal(row, hi),
                                FormatFirstAxis(row).c_str());
    } else {
        // The samples 90, -90 and 360 show the result for a quarter turn, for a negative heading
        // and for a full turn that wraps.
        row->means = FormatText("%s <- offset %04X, %s of degrees, in hundredths 0 to 35999 (more wraps round): "
                                "90 -> %u, -90 -> %u, 360 -> %u; a NaN or an infinity centres it; first "
                                "report: centred", control.c_str(), e->sourceOffset, FloatKind(e),
                                (unsigned)SampleReal(row, 90.0), (unsigned)SampleReal(row, -90.0),
                                (unsigned)SampleReal(row, 360.0));
    }
}

// What a control fed by |row|'s entry does.
void ExplainUsed(KeyRow* row, const ParseNotes* notes) {
    const MappingEntry* e = &row->entry;
    if (e->floating) {
        ExplainUsedReal(row);
        // Three or more fields given means an initial value was written, and a hat ignores it.
        if (!IsAxis(row->control) && notes->fieldsGiven >= 3) {
            row->means += "; initial value and range are not used by a hat";
        }
        return;
    }
    // bytes is the count that BytesReadBy gives for the entry's signed or unsigned size.
    int bytes = BytesReadBy(e->size);
    std::string control = kControlWords[row->control];
    if (IsAxis(row->control)) {
        // A negative size is labelled signed. A positive 4-byte size gets no "unsigned", because a
        // 4-byte value is read as any signed 32-bit number (see ExplainRangeNotSpanned).
        row->means = FormatText("%s <- offset %04X, %s%d-bit; %d gives one end, %d the other; first report: %s",
                                control.c_str(), e->sourceOffset,
                                e->size < 0 ? "signed " : bytes == 4 ? "" : "unsigned ", 8 * bytes,
                                (int)e->firstRangeEnd, (int)e->secondRangeEnd, FormatFirstAxis(row).c_str());
    } else if (IsButtons(row->control)) {
        int group = row->control - kControlBtns1;
        row->means = FormatText("%s <- offset %04X, one bit each", control.c_str(), e->sourceOffset);
        // A value narrower than 4 bytes reaches only the low 8*bytes buttons of the group. For
        // example, Btns2 read with 2 bytes covers buttons 32-47.
        if (bytes < 4) {
            AppendText(&row->means, "; a %d-byte value: buttons %d-%d only", bytes, 32 * group,
                       32 * group + 8 * bytes - 1);
        }
        if (e->size < 0) row->means += " (the sign plays no part)";
        AppendText(&row->means, "; first report: x%08X", (unsigned)FirstButtons(row));
    } else if (HatsAreSwitches(row->device)) {
        row->means = FormatText("%s <- offset %04X, 4-way: its first byte 0 North, 1 East, 2 South, 3 West, "
                                "255 centred; first report: centred", control.c_str(), e->sourceOffset);
    } else {
        row->means = FormatText("%s <- offset %04X, %d byte%s of hundredths of a degree, 0 to 35999 (more wraps "
                                "round%s); first report: centred", control.c_str(), e->sourceOffset, bytes,
                                bytes == 1 ? "" : "s", bytes == 4 ? ", a negative value centres it" : "");
    }
    // Four or more fields given means a range was written, which only an axis uses.
    if (IsButtons(row->control) && notes->fieldsGiven >= 4) {
        row->means += "; the range is not used by buttons";
    } else if (!IsAxis(row->control) && !IsButtons(row->control) && notes->fieldsGiven >= 3) {
        row->means += "; initial value and range are not used by a hat";
    }
}

// Appends |text| to a why or fix, after a "; " when something is there already.
void AppendClause(std::string* out, const std::string& text) {
    // Clauses are joined with "; ", so ExplainAccepted can build why and fix step by step.
    if (!out->empty()) *out += "; ";
    *out += text;
}

void ExplainSizeChange(KeyRow* row, const ParseNotes* notes) {
    int read = notes->sizeRead;
    // Keeps the read size's low byte as a signed 8-bit value. For example, 258 gives 2 and 5 stays
    // 5.
    int lowBits = (int8_t)(uint8_t)read;
    int size = row->entry.size;
    // For example, 258 read and 2 stored: only the truncation changed it. 261 read gives low bits
    // 5; if the loader stored 4, the second branch names both the truncation and the cap.
    if (lowBits != read && lowBits == size) {
        AppendClause(&row->why, FormatText("size %d -> %d (only its low 8 bits count)", read, size));
    } else if (lowBits != read) {
        AppendClause(&row->why, FormatText("size %d -> %d (only its low 8 bits count, %d, and a size stops at %d)",
                                           read, size, lowBits, size));
    } else {
        AppendClause(&row->why, FormatText("size %d -> %d (a size stops at %d)", read, size, size));
    }
    AppendClause(&row->fix, FormatText("write the size as %d", size));
}

void ExplainAccepted(KeyRow* row, const ParseNotes* notes) {
    const MappingEntry* e = &row->entry;
    // The loader skips an offset written as 0 (kSkippedOffsetZero), so a zero here comes from
    // truncation: for example, 10000 keeps 0000.
    if (e->sourceOffset == 0) {
        row->verdict = kVerdictReadsNothing;
        row->why = FormatText("offset %X keeps only its low 16 bits, 0000, so nothing is read",
                              (unsigned)notes->offsetRead);
        row->fix = "write an offset of 1 to FFFF";
        ExplainUnfed(row);
        return;
    }
    // A size of 0 reaches this point when no size is written, as on Btns2-4 or a hat (see the
    // no-comma message below).
    if (e->size == 0) {
        row->verdict = kVerdictReadsNothing;
        row->why = "no size, so no byte is read";
        row->fix = FormatText("add the size to read it: %s=%s,%d", row->key.c_str(), row->written.c_str(),
                              UsualSize(row->device, row->control));
        ExplainUnfed(row);
        return;
    }
    // For example, an offset read as 10BC0 becomes 0BC0, and the fix suggests writing 0BC0.
    if (notes->offsetRead > 0xFFFFu) {
        row->why = FormatText("offset %X -> %04X (only its low 16 bits count)", (unsigned)notes->offsetRead,
                              e->sourceOffset);
        row->fix = FormatText("write the offset as %04X", e->sourceOffset);
    }
    if (notes->sizeRead != e->size) ExplainSizeChange(row, notes);
    // Only an axis uses the range, so only there is the moved end worth a word.
    if (IsAxis(row->control) && notes->rangeEndsMoved && e->floating) {
        // Fewer than four fields means the ends are the defaults; with four or more, the ends were
        // written equal and the loader moved them one apart.
        AppendClause(&row->why, FormatText(notes->fieldsGiven < 4 ? "no range given, so its ends are %.17g and %.17g"
                                                                  : "equal range ends made one apart, %.17g and %.17g",
                                           e->realFirstEnd, e->realSecondEnd));
        AppendClause(&row->fix, "give the two values that should put the axis at its ends as fields 4 and 5");
    } else if (IsAxis(row->control) && notes->rangeEndsMoved) {
        AppendClause(&row->why, FormatText(notes->fieldsGiven < 4 ? "no range given, so its ends are %d and %d"
                                                                  : "equal range ends made one apart, %d and %d",
                                           (int)e->firstRangeEnd, (int)e->secondRangeEnd));
        AppendClause(&row->fix, "give the two values that should put the axis at its ends as fields 4 and 5");
    }
    // This must follow every AppendClause above: any why clause turns the verdict from used into
    // adjusted.
    row->verdict = row->why.empty() ? kVerdictUsed : kVerdictAdjusted;
    ExplainUsed(row, notes);
}

void ExplainSkipped(KeyRow* row, ParseOutcome outcome, const ParseNotes* notes) {
    row->verdict = kVerdictSkipped;
    // The written value is looked at past its leading spaces, so the checks below see the offset's
    // first character.
    const char* p = SkipSpaces(row->written.c_str());
    const char* key = row->key.c_str();
    int usual = UsualSize(row->device, row->control);
    switch (outcome) {
    case kSkippedOffsetZero:
        // For example, "0xBC0": the loader reads the 0, stops at the x and gets offset 0. The
        // nonzero ParseHex of "BC0" shows that dropping the prefix is enough.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && ParseHex(p + 2) != 0) {
            row->why = "the offset reads as 0, the x of 0x ends it";
            row->fix = FormatText("write the offset without 0x: %s=%s", key, p + 2);
        } else if ((p[0] == 'x' || p[0] == 'X') && ParseHex(p + 1) != 0) {
            row->why = "the offset reads as 0, an x cannot begin it";
            row->fix = FormatText("write the offset without x: %s=%s", key, p + 1);
        } else if (HexDigitValue(p[0]) >= 0) {
            row->why = "the offset is 0, which stands for none";
            row->fix = "write the simulator offset, 1 to FFFF in hexadecimal";
        } else {
            row->why = "the offset reads as 0, it must begin with a hexadecimal digit";
            row->fix = FormatText("write the offset in hexadecimal, without a prefix or sign: %s=0BC0,%d", key, usual);
        }
        break;
    case kSkippedNoComma:
        row->why = IsAxis(row->control) ? "an axis needs a size"
                                        : "Btns1 needs a size (only Btns2-4 and the hats may go without, and then "
                                          "read nothing)";
        row->fix = FormatText("add the bytes to read (1 to 4, negative for a signed value): %s=%s,%d", key,
                              row->written.c_str(), usual);
        break;
    case kSkippedFloatButtons:
        row->why = FormatText("F%d on a button group: its buttons are the bits of an integer, which a real "
                              "number does not have", (int)notes->sizeRead);
        // The suggested fix keeps the low 16 bits of the offset read, as the loader would.
        row->fix = FormatText("read the buttons with an integer size: %s=%04X,%d", key,
                              (unsigned)(notes->offsetRead & 0xFFFFu), usual);
        break;
    case kSkippedFloatSwitchHat:
        row->why = FormatText("F%d on a 4-way hat (POVswitch=Yes): a direction comes from a byte, not from a "
                              "real number", (int)notes->sizeRead);
        row->fix = "give the hat a size of 1, or leave out POVswitch for continuous hats that take degrees";
        break;
    default:
        // A floating size other than F4 or F8, such as F2, lands here.
        if (notes->floatRead) {
            row->why = FormatText("F%d is no size: a floating value is F4 (a float) or F8 (a double)",
                                  (int)notes->sizeRead);
            row->fix = "write F4 or F8 right after the first comma";
            break;
        }
        // A nonzero size whose low 8 bits are zero, such as 256, counts as 0.
        if (notes->sizeRead != 0) {
            row->why = FormatText("size %d counts as 0 (only its low 8 bits are used)", (int)notes->sizeRead);
        } else {
            row->why = "the size reads as 0";
        }
        row->fix = "write a size of 1 to 4 (negative for a signed value) after the first comma";
        break;
    }
    // A skipped key leaves its control unfed, so the means is built as for an unfed control.
    ExplainUnfed(row);
}

void ExplainPovSwitch(KeyRow* row, DWORD length, int hasEquals) {
    // For POVswitch an empty value is not an error of form: the hats simply stay continuous.
    if (length == 0) {
        row->verdict = kVerdictSkipped;
        row->why = hasEquals ? "no value" : "the line has no '='";
        row->means = "the hats are continuous";
        row->fix = "write POVswitch=Yes for 4-way hats, or leave the line out";
        return;
    }
    row->verdict = kVerdictUsed;
    // SaysYes decides between the two texts, and the text says only a value beginning with Yes
    // counts.
    if (SaysYes(row->written.c_str())) {
        row->means = "the device's hats are 4-way switches; taking this back takes effect only when Quillmere "
                     "starts again";
    } else {
        row->means = "the device's hats are continuous: only a value beginning with Yes makes them 4-way switches "
                     "(and a Yes taken back holds until Quillmere starts again)";
    }
}

// Whether |text| begins with |prefix| (in lower case) in either case; |rest| is what follows it.
int LowerCaseStartsWith(const char* text, const char* prefix, const char** rest) {
    // rest is set only when the comparison matches; otherwise the caller's pointer is left
    // untouched.
    size_t n = strlen(prefix);
    // A shorter text differs at its NUL, where the comparison stops.
    if (!AsciiSameFolded(text, prefix, n)) return 0;
    *rest = text + n;
    return 1;
}

// The number written after a name, when it is all digits (at most four); -1 otherwise.
int TrailingNumber(const char* text) {
    // Both an empty text and one of five or more characters give -1, so "12345" is rejected while
    // "03" gives 3.
    if (*text == '\0' || strlen(text) > 4) return -1;
    int value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

}  // namespace

// vsnprintf consumes a va_list, so a copy is kept for the second pass. The first pass only
// measures the length.
std::string FormatTextList(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    // A negative length (an encoding error) and a zero length both give an empty string.
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    // Passing size + 1 lets vsnprintf write its NUL into the slot std::string keeps past its last
    // character.
    if (length > 0) vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextList(format, args);
    va_end(args);
    return text;
}

void AppendText(std::string* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    *out += FormatTextList(format, args);
    va_end(args);
}

std::string FormatSize(int size) {
    int bytes = BytesReadBy(size);
    return FormatText("%s%d byte%s", size < 0 ? "signed " : "", bytes, bytes == 1 ? "" : "s");
}

void ExplainReading(KeyRow* row, DWORD length, ParseOutcome outcome, const ParseNotes* notes,
                    int hasEquals) {
    // POVswitch is handled before the empty-value test, because an empty POVswitch has a meaning
    // of its own.
    if (row->control == kPovSwitchKey) {
        ExplainPovSwitch(row, length, hasEquals);
        return;
    }
    // The other keys need an offset and a size, so an empty value is skipped, with a full example
    // as its fix.
    if (length == 0) {
        row->verdict = kVerdictSkipped;
        row->why = hasEquals ? "no value" : "the line has no '='";
        row->fix = FormatText("write the offset and the size after the '=': %s=0BC0,%d", row->key.c_str(),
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
    // Every unknown key is ignored; only the fix below depends on the name.
    row->verdict = kVerdictIgnored;
    row->why = "not a key of a device section";
    row->means = "nothing reads it";
    const char* rest;
    int number = -1;
    const char* name = row->key.c_str();
    // Five characters with "axis" after the first, such as "xAxis": the first letter, upper-cased,
    // is matched against the axis key names. If no axis matches, the fix stays empty.
    if (row->key.size() == 5 && LowerCaseStartsWith(name + 1, "axis", &rest)) {  // Xaxis, yAxis
        for (int i = 0; i <= kControlT; ++i) {
            if (AsciiUpper(name[0]) == ControlKeyNames[i][0]) row->fix = FormatText("did you mean %s?", ControlKeyNames[i]);
        }
    } else if (LowerCaseStartsWith(name, "btns", &rest) || LowerCaseStartsWith(name, "btn", &rest) ||
               LowerCaseStartsWith(name, "buttons", &rest) || LowerCaseStartsWith(name, "button", &rest)) {
        number = TrailingNumber(rest);
        if (number >= 1 && number <= 4) {
            row->fix = FormatText("did you mean Btns%d?", number);
        } else {
            row->fix = "the button groups are Btns1 to Btns4";
        }
    } else if (LowerCaseStartsWith(name, "pov", &rest) || LowerCaseStartsWith(name, "hat", &rest)) {
        number = TrailingNumber(rest);
        if (number >= 1 && number <= 4) {
            row->fix = FormatText("did you mean POV%d?", number);
        } else if (strstr(rest, "switch") != nullptr || strstr(rest, "Switch") != nullptr) {
            row->fix = "did you mean POVswitch?";
        } else {
            row->fix = "the hats are POV1 to POV4";
        }
    }
    // Any name that gave no guess gets the full list of keys.
    if (row->fix.empty()) {
        row->fix = "a device section knows X, Y, Z, R, U, V, S, T, Btns1 to Btns4, POV1 to POV4 and POVswitch";
    }
}

std::string ExplainUnreadSection(const std::string& name) {
    static const char kReadSections[] = "Quillmere reads only [Joystick1] to [Joystick16], [Logging] and [Options]";
    const char* rest;
    // A name that does not start with joystick, or is only that word, gets the list of the
    // sections that are read.
    if (!LowerCaseStartsWith(name.c_str(), "joystick", &rest) || *rest == '\0') return kReadSections;
    // The digits of what follows, and whether anything else stands among them.
    int digits = 0, others = 0, value = 0, leadingZero = 0;
    for (const char* p = rest; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (digits == 0 && *p == '0') leadingZero = 1;
            // value stops growing once it reaches 1000, so a long run of digits cannot overflow
            // and still counts as out of range.
            if (value < 1000) value = value * 10 + (*p - '0');
            ++digits;
        } else {
            ++others;
        }
    }
    if (digits == 0) return kReadSections;
    if (value < 1 || value > kDeviceCount) return "devices run from 1 to 16, [Joystick1] to [Joystick16]";
    // For example, "Joystick 3" or "Joystick3a": a stray character among the digits.
    if (others > 0) return FormatText("write [Joystick%d], the number right after the word", value);
    // For example, "Joystick03": the number itself is valid but has a leading zero.
    if (leadingZero) return FormatText("write [Joystick%d], without a leading zero", value);
    return kReadSections;
}

int ExplainRangeNotSpanned(const MappingEntry* entry, std::string* out) {
    int bytes = BytesReadBy(entry->size);
    // A size of 0 reads nothing, so no range can be checked.
    if (bytes == 0 || bytes == 4) return 0;  // a 4-byte value is read as any signed 32-bit number
    // These are the bounds of the size's values. For example, a signed 2-byte value gives -32768
    // to 32767 and an unsigned 1-byte value gives 0 to 255.
    int64_t lowest = entry->size < 0 ? -((int64_t)1 << (8 * bytes - 1)) : 0;
    int64_t highest = entry->size < 0 ? ((int64_t)1 << (8 * bytes - 1)) - 1 : ((int64_t)1 << (8 * bytes)) - 1;
    int64_t lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    int64_t hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    if (lo >= lowest && hi <= highest) return 0;
    *out = FormatText("reads %s, which give %d to %d, but its range runs %d to %d: ", FormatSize(entry->size).c_str(),
                      (int)lowest, (int)highest, (int)entry->firstRangeEnd, (int)entry->secondRangeEnd);
    // The reachable part of the range is its overlap with those values; an empty overlap (from >
    // to) means the axis never leaves an end.
    int64_t from = lo > lowest ? lo : lowest;
    int64_t to = hi < highest ? hi : highest;
    if (from > to) {
        *out += "the axis stays at one end";
    } else {
        // Counts in tenths of a percent, truncated. For example, 1 unsigned byte with range 0 to
        // 1023 gives 256*1000/1024 = 250, printed as "25.0%".
        int64_t perMille = (to - from + 1) * 1000 / (hi - lo + 1);
        if (perMille == 0) {
            *out += "the axis moves over less than 0.1% of its travel";
        } else {
            AppendText(out, "the axis moves over only %d.%d%% of its travel", (int)(perMille / 10),
                       (int)(perMille % 10));
        }
    }
    return 1;
}

int ExplainInitialOutside(const MappingEntry* entry, std::string* out) {
    // The ends are ordered first, so the test holds whichever end is written first, and both ends
    // count as inside.
    int32_t lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    int32_t hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    if (entry->initialValue >= lo && entry->initialValue <= hi) return 0;
    *out = FormatText("initial value %d lies outside its range %d to %d: the first report puts the axis at an end",
                      (int)entry->initialValue, (int)entry->firstRangeEnd, (int)entry->secondRangeEnd);
    return 1;
}
