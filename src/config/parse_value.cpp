// Parsing one control key's value: "offset,size,initial,first,second", offset in hexadecimal
// without a prefix, the rest decimal or hexadecimal after an 'x'. The rules are deliberately
// literal (a 0x prefix reads as 0, a size is taken modulo 256), since users' files rely on them.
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

// The rule itself; |notANumber| is always filled, so the rule needs no test of whether it is wanted.
static uint32_t ReadPollPeriod(const char* text, int* outOfRange, int* notANumber) {
    *outOfRange = 0;
    const char* start = SkipSpaces(text);
    const char* p = start;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (*p < '0' || *p > '9') {  // empty, or not a number at all
        *notANumber = *p != '\0' || p != start;  // blanks alone are no value at all
        return kDefaultPollPeriod;
    }
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Held just above the range, so a long row of digits stays out of range, never wraps in.
        value = value > kMaxPollPeriod ? kMaxPollPeriod + 1 : value * 10u + (uint32_t)(*p - '0');
    }
    p = SkipSpaces(p);
    if (*p != '\0') {  // "20ms", "20 ; fast": not a number the key takes
        *notANumber = 1;
        return kDefaultPollPeriod;
    }
    if (negative || value < kMinPollPeriod || value > kMaxPollPeriod) {
        *outOfRange = 1;
        return kDefaultPollPeriod;
    }
    return value;
}

uint32_t ParsePollPeriod(const char* text, int* outOfRange, int* notANumber) {
    int noNumber = 0;
    uint32_t period = ReadPollPeriod(text, outOfRange, &noNumber);
    if (notANumber != nullptr) *notANumber = noNumber;
    return period;
}
