// Parsing one control key's value: "offset,size,initial,first,second", offset in hexadecimal
// without a prefix, the rest decimal or hexadecimal after an 'x'. The rules are deliberately
// literal (a 0x prefix reads as 0, a size is taken modulo 256), since users' files rely on them.
#include <charconv>
#include <cmath>
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "platform/ascii.h"

// Control indices from Btns2 on may be written as a bare offset: they need no size.
static const int kFirstBareControl = kControlBtns2;

uint32_t ParseHex(const char* text) {
    uint32_t value = 0;
    for (int digit; (digit = HexDigitValue(*text)) >= 0; ++text) {
        value = value * 16u + (uint32_t)digit;  // unsigned: only the last eight digits count
    }
    return value;
}

int32_t ParseDecimal(const char* text) {
    const char* p = SkipBlanks(text);
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + (uint32_t)(*p - '0');
    if (negative) value = 0u - value;
    return (int32_t)value;
}

// A field after the size: an 'x' or 'X' introduces hexadecimal, anything else is decimal.
static int32_t ParseField(const char* p) {
    p = SkipSpaces(p);
    if (*p == 'x' || *p == 'X') return (int32_t)ParseHex(p + 1);
    return ParseDecimal(p);
}

double ParseReal(const char* text) {
    const char* start = SkipBlanks(text);
    const char* p = start;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* mantissa = p;
    int digits = 0;
    // The power of ten just above the first digit that is not a zero: each digit before the point
    // from that one on adds one, each zero after the point before it takes one away ("0.001" is
    // 0.1 times 10^-2).
    int64_t magnitude = 0;
    bool significant = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        ++digits;
        significant = significant || *p != '0';
        if (significant) ++magnitude;
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            ++digits;
            significant = significant || *p != '0';
            if (!significant) --magnitude;
        }
    }
    if (digits == 0) return 0.0;
    const char* end = p;
    int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        bool below = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            // Held far past any double and any count of digits a text can hold, never wrapping.
            for (; *e >= '0' && *e <= '9'; ++e) {
                if (exponent < 1000000000000000) exponent = exponent * 10 + (*e - '0');
            }
            if (below) exponent = -exponent;
            end = e;
        }
    }
    // The conversion itself is the standard library's, correctly rounded and free of the locale;
    // the syntax above is ours, since the library's would also take "inf", "nan" and hex forms.
    double value = 0.0;
    std::from_chars_result read = std::from_chars(mantissa, end, value);
    if (read.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: which one, the number's magnitude says. Above 0
        // it is at least 1, so too large; at 0 or below it is under 1, so too small.
        value = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

// A field after the size of a floating source: an 'x' or 'X' introduces hexadecimal, taken as the
// integer it gives an integer source; anything else is a real number.
static double ParseRealField(const char* p) {
    p = SkipSpaces(p);
    if (*p == 'x' || *p == 'X') return (double)(int32_t)ParseHex(p + 1);
    return ParseReal(p);
}

// Field 2 of a floating source: "F" (or "f") right before a decimal number of bytes, which
// must be 4 or 8. Returns the number (|text| at the F).
static int32_t ReadFloatSize(const char* text) {
    int32_t bytes = 0;
    for (const char* p = text + 1; *p >= '0' && *p <= '9' && bytes < 1000; ++p) bytes = bytes * 10 + (*p - '0');
    return bytes;
}

// The parse itself; |notes| is always filled, so the rules need no test of whether it is wanted.
static ParseOutcome ParseValueNoting(const char* text, int controlIndex, MappingEntry* entry,
                                    ParseNotes* notes) {
    uint32_t offset = ParseHex(SkipSpaces(text));
    notes->offsetRead = offset;
    notes->fieldsGiven = 1;
    if (offset == 0) return kSkippedOffsetZero;

    MappingEntry parsed = {};
    const char* comma = strchr(text, ',');
    if (comma == nullptr) {
        if (controlIndex < kFirstBareControl) return kSkippedNoComma;
    } else if (const char* f = SkipBlanks(comma + 1); *f == 'F' || *f == 'f') {
        // A floating source: a form the integer rules below read as size 0 and skip.
        notes->floatRead = 1;
        notes->sizeRead = ReadFloatSize(f);
        notes->fieldsGiven = 2;
        if (notes->sizeRead != 4 && notes->sizeRead != 8) return kSkippedSizeZero;
        if (controlIndex >= kControlBtns1 && controlIndex <= kControlBtns4) return kSkippedFloatButtons;
        parsed.size = (int8_t)notes->sizeRead;
        parsed.floating = 1;
        double* fields[3] = {&parsed.realInitial, &parsed.realFirstEnd, &parsed.realSecondEnd};
        const char* field = comma + 1;
        for (int k = 0; k < 3; ++k) {
            comma = strchr(field, ',');
            if (comma == nullptr) break;
            field = comma + 1;
            *fields[k] = ParseRealField(field);
            notes->fieldsGiven = 3 + k;
        }
        // Equal ends are moved apart as an integer source's are; at 2^53 and beyond one more is
        // the same double, and the axis then gives 0 as for any empty range.
        if (parsed.realFirstEnd == parsed.realSecondEnd) {
            parsed.realSecondEnd += 1.0;
            notes->rangeEndsMoved = 1;
        }
        parsed.sourceOffset = (uint16_t)offset;
        *entry = parsed;
        return kKeyAccepted;
    } else {
        notes->sizeRead = ParseDecimal(comma + 1);
        notes->fieldsGiven = 2;
        int8_t size = (int8_t)(uint8_t)notes->sizeRead;
        if (size == 0) return kSkippedSizeZero;
        if (size > 4) size = 4;
        if (size < -4) size = -4;
        parsed.size = size;

        // Fields 3 to 5, each after the next comma; a missing comma leaves it and the rest 0.
        int32_t* fields[3] = {&parsed.initialValue, &parsed.firstRangeEnd, &parsed.secondRangeEnd};
        const char* field = comma + 1;
        for (int f = 0; f < 3; ++f) {
            comma = strchr(field, ',');
            if (comma == nullptr) break;
            field = comma + 1;
            *fields[f] = ParseField(field);
            notes->fieldsGiven = 3 + f;
        }
    }

    // Equal ends would make an empty range; the second is moved one up (wrapping at the top).
    if (parsed.firstRangeEnd == parsed.secondRangeEnd) {
        parsed.secondRangeEnd = (int32_t)((uint32_t)parsed.secondRangeEnd + 1u);
        notes->rangeEndsMoved = 1;
    }
    parsed.sourceOffset = (uint16_t)offset;  // 10000 gives offset 0: accepted, never read
    *entry = parsed;
    return kKeyAccepted;
}

ParseOutcome ParseControlValue(const char* text, int controlIndex, MappingEntry* entry,
                               ParseNotes* notes) {
    ParseNotes seen = {};
    ParseOutcome outcome = ParseValueNoting(text, controlIndex, entry, &seen);
    if (notes != nullptr) *notes = seen;
    return outcome;
}

bool SaysYes(const char* value) {
    const char* yes = "yes";
    for (int i = 0; i < 3; ++i) {
        // a NUL ends the match here, before anything past it is read
        if (AsciiLower(value[i]) != yes[i]) return false;
    }
    return true;
}

uint32_t ParseWholeSetting(SettingKey key, const char* text, int* outOfRange, int* notANumber) {
    const SettingRow* row = &SettingKeys[key];
    uint32_t high = row->high;
    *outOfRange = 0;
    *notANumber = 0;
    const char* start = SkipSpaces(text);
    const char* p = start;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (*p < '0' || *p > '9') {  // empty, or not a number at all
        *notANumber = *p != '\0' || p != start;  // blanks alone are no value at all
        return row->byDefault;
    }
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Held just above the range, so a long row of digits stays out of range, never wraps in.
        value = value > high ? high + 1 : value * 10u + (uint32_t)(*p - '0');
    }
    p = SkipSpaces(p);
    if (*p != '\0') {  // "20ms", "20 ; fast": not a number the key takes
        *notANumber = 1;
        return row->byDefault;
    }
    // "-0" is a negative number, not the default written out.
    if (negative || ((value < row->low || value > high) && value != row->byDefault)) {
        *outOfRange = 1;
        return row->byDefault;
    }
    return value;
}
