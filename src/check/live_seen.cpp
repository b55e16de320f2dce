// What --live sees of a configured key: its raw value read the way the conversions read it, the
// range it sweeps, whether it lies past its axis's ends, and the key line that would make the
// seen range the configured one. Values in, values out: the unit tests drive it without a link.
#include <cmath>
#include <cstring>

#include "check/live.h"

namespace {

bool IsAxis(int control) { return control >= kControlX && control <= kControlT; }
bool IsButtonGroup(int control) { return control >= kControlBtns1 && control <= kControlBtns4; }

uint32_t LoadWord(const uint8_t* b) {
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// Bytes an integer entry's size reads, at most 4 (the size is clamped to -4..4 by the loader).
int BytesRead(const MappingEntry* entry) {
    int n = BytesReadBy(entry->size);
    return n > 4 ? 4 : n;
}

}  // namespace

LiveValue ReadLiveValue(const MappingEntry* entry, int control, int fourWay) {
    LiveValue value = {};
    if (entry->floating) {
        value.known = 1;
        value.real = 1;
        if (entry->size == 4) {
            float single;
            memcpy(&single, entry->valueBuffer, sizeof single);
            value.number = single;
        } else {
            memcpy(&value.number, entry->valueBuffer, sizeof value.number);
        }
        return value;
    }
    int bytes = BytesRead(entry);
    if (bytes == 0) return value;  // a bare offset: no byte is read
    value.known = 1;
    uint32_t word = LoadWord(entry->valueBuffer);
    if (IsAxis(control)) {
        // The low bytes, sign extended for a negative size; four bytes are the signed word.
        int unread = 32 - 8 * bytes;
        uint32_t top = word << unread;
        value.whole = entry->size < 0 || bytes == 4 ? (int64_t)((int32_t)top >> unread) : (int64_t)(top >> unread);
    } else if (IsButtonGroup(control)) {
        value.whole = (int64_t)(word & (0xFFFFFFFFu >> (32 - 8 * bytes)));
    } else if (fourWay) {
        value.whole = entry->valueBuffer[0];  // a 4-way hat reads its first byte
    } else {
        value.whole = (int32_t)word;  // a continuous hat reads the whole buffer, negative centred
    }
    return value;
}

void NoteLiveValue(LiveKey* key, LiveValue value) {
    key->now = value;
    if (!value.known) return;
    key->seen += 1;
    if (value.real) {
        if (std::isnan(value.number)) return;
        if (!key->rangeKnown || value.number < key->realLowest) key->realLowest = value.number;
        if (!key->rangeKnown || value.number > key->realHighest) key->realHighest = value.number;
    } else {
        if (!key->rangeKnown || value.whole < key->lowest) key->lowest = value.whole;
        if (!key->rangeKnown || value.whole > key->highest) key->highest = value.whole;
    }
    key->rangeKnown = 1;
}

int LiesOutsideRange(const LiveKey* key) {
    const MappingEntry* e = &key->entry;
    if (!IsAxis(key->control) || !key->now.known || e->sourceOffset == 0) return 0;
    if (key->now.real) {
        double lo = std::fmin(e->realFirstEnd, e->realSecondEnd), hi = std::fmax(e->realFirstEnd, e->realSecondEnd);
        return key->now.number < lo || key->now.number > hi;
    }
    int64_t lo = e->firstRangeEnd < e->secondRangeEnd ? e->firstRangeEnd : e->secondRangeEnd;
    int64_t hi = e->firstRangeEnd < e->secondRangeEnd ? e->secondRangeEnd : e->firstRangeEnd;
    return key->now.whole < lo || key->now.whole > hi;
}

int SuggestAxisEntry(const LiveKey* key, MappingEntry* suggested) {
    const MappingEntry* e = &key->entry;
    if (!IsAxis(key->control) || e->sourceOffset == 0 || !key->rangeKnown) return 0;
    MappingEntry s = *e;
    memset(s.valueBuffer, 0, sizeof s.valueBuffer);
    if (e->floating) {
        // Only a range of two different values is a range; an axis that never moved suggests nothing.
        if (!(key->realLowest < key->realHighest)) return 0;
        double lo = std::fmin(e->realFirstEnd, e->realSecondEnd), hi = std::fmax(e->realFirstEnd, e->realSecondEnd);
        // A single's ends are written as the shortest text of the single, and held as that text
        // reads: the line then reads back to this very entry, and the axis's ends lie within a
        // single's rounding of the values seen.
        int single = e->size == 4;
        double top = ParseReal(FormatShortestReal(key->realHighest, single).c_str());
        double bottom = ParseReal(FormatShortestReal(key->realLowest, single).c_str());
        if (bottom == lo && top == hi) return 0;
        // The first end is the one that puts the axis at its top: it stays the higher or the lower.
        int firstHigh = e->realFirstEnd > e->realSecondEnd;
        s.realFirstEnd = firstHigh ? top : bottom;
        s.realSecondEnd = firstHigh ? bottom : top;
    } else {
        if (!(key->lowest < key->highest)) return 0;
        int64_t lo = e->firstRangeEnd < e->secondRangeEnd ? e->firstRangeEnd : e->secondRangeEnd;
        int64_t hi = e->firstRangeEnd < e->secondRangeEnd ? e->secondRangeEnd : e->firstRangeEnd;
        if (key->lowest == lo && key->highest == hi) return 0;
        int firstHigh = e->firstRangeEnd > e->secondRangeEnd;
        s.firstRangeEnd = (int32_t)(firstHigh ? key->highest : key->lowest);
        s.secondRangeEnd = (int32_t)(firstHigh ? key->lowest : key->highest);
    }
    *suggested = s;
    return 1;
}

std::string FormatShortestReal(double value, int single) {
    char text[40];
    if (std::isinf(value)) return value < 0 ? "-1e999" : "1e999";  // ParseReal's way to an infinity
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(text, sizeof text, "%.*g", digits, value);
        double back = ParseReal(text);
        if (single ? (float)back == (float)value : back == value) break;
    }
    return text;
}

std::string FormatKeyLine(int control, const MappingEntry* entry) {
    char text[160];
    if (entry->floating) {
        snprintf(text, sizeof text, "%s=%04X,F%d,%s,%s,%s", LiveKeyName(control), (unsigned)entry->sourceOffset,
                 (int)entry->size, FormatShortestReal(entry->realInitial).c_str(),
                 FormatShortestReal(entry->realFirstEnd).c_str(), FormatShortestReal(entry->realSecondEnd).c_str());
    } else {
        snprintf(text, sizeof text, "%s=%04X,%d,%d,%d,%d", LiveKeyName(control), (unsigned)entry->sourceOffset,
                 (int)entry->size, (int)entry->initialValue, (int)entry->firstRangeEnd, (int)entry->secondRangeEnd);
    }
    return text;
}

std::string FormatSuggestion(const LiveKey* key, double seconds) {
    MappingEntry suggested;
    if (!SuggestAxisEntry(key, &suggested)) return "";
    std::string line = FormatKeyLine(key->control, &suggested);
    char seen[120];
    if (key->entry.floating) {
        int single = key->entry.size == 4;
        snprintf(seen, sizeof seen, "   ; seen %s to %s in %.1f s", FormatShortestReal(key->realLowest, single).c_str(),
                 FormatShortestReal(key->realHighest, single).c_str(), seconds);
    } else {
        snprintf(seen, sizeof seen, "   ; seen %lld to %lld in %.1f s", (long long)key->lowest,
                 (long long)key->highest, seconds);
    }
    return line + seen;
}
