// What --watch makes of a span of offsets: which bytes changed, and the fields they most likely
// are. A number's higher byte changes with a carry from the byte below it, so in the same reading
// as that byte; the low byte of a field of its own changes whenever its own value does, whatever
// the byte below it does. A field is therefore taken to run from a changing byte upwards while
// each next byte changes, and seldom alone; a real number is recognised by every reading of its
// bytes being a finite number of a size a simulator gives, with its sign and exponent moving.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "check/live.h"

namespace {

const int kWidths[4] = {1, 2, 4, 8};

// Reads the hexadecimal offset at |*p|, up to the first character that is no digit; 0 when there is
// no digit or more than five.
int ReadOffset(const char** p, uint32_t* value) {
    uint32_t v = 0;
    int digits = 0;
    for (;; ++*p) {
        char c = **p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        if (++digits > 5) return 0;
        v = v * 16 + (uint32_t)d;
    }
    *value = v;
    return digits > 0;
}

uint64_t LoadLittleEndian(const uint8_t* b, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
}

int64_t SignExtend(uint64_t v, int width) {
    if (width == 8) return (int64_t)v;
    int unused = 64 - 8 * width;
    return (int64_t)(v << unused) >> unused;
}

// A real number a simulator plausibly holds: finite, and 0 or between a millionth and a billion in
// size. Integers read as reals are mostly far outside (tiny denormals, huge or not numbers at all).
bool PlausibleReal(double v) {
    if (!std::isfinite(v)) return false;
    double a = std::fabs(v);
    return a == 0.0 || (a >= 1e-6 && a <= 1e9);
}

double ReadReal(uint64_t v, int width) {
    if (width == 4) {
        uint32_t bits = (uint32_t)v;
        float single;
        memcpy(&single, &bits, sizeof single);
        return single;
    }
    double number;
    memcpy(&number, &v, sizeof number);
    return number;
}

const WatchWidth* WidthAt(const WatchStats* stats, uint32_t offset, int k) {
    return &stats->widths[(offset - stats->from) * 4 + (uint32_t)k];
}

uint32_t ChangesAt(const WatchStats* stats, uint32_t offset) { return stats->changes[offset - stats->from]; }

// The ready axis line of a candidate: its whole range onto the axis, the lowest value first.
std::string CandidateKeyLine(const WatchCandidate* c) {
    MappingEntry entry = {};
    entry.sourceOffset = (uint16_t)c->offset;
    if (c->kind == kWatchReal) {
        entry.floating = 1;
        entry.size = (int8_t)c->width;
        int single = c->width == 4;
        entry.realFirstEnd = ParseReal(FormatShortestReal(c->realLowest, single).c_str());
        entry.realSecondEnd = ParseReal(FormatShortestReal(c->realHighest, single).c_str());
    } else {
        entry.size = (int8_t)(c->kind == kWatchSigned ? -c->width : c->width);
        entry.firstRangeEnd = (int32_t)c->lowest;
        entry.secondRangeEnd = (int32_t)c->highest;
    }
    return FormatKeyLine(kControlX, &entry);
}

// A real field of |width| bytes starting at |start|, if its bytes make one: every reading
// plausible, and its top two bytes (sign, exponent and the top of the fraction) changed.
bool RealFieldAt(const WatchStats* stats, uint32_t start, int width) {
    if (start + (uint32_t)width > stats->to) return false;
    const WatchWidth* w = WidthAt(stats, start, width == 4 ? 2 : 3);
    if (!w->realPlausible || w->distinct < 2) return false;
    return ChangesAt(stats, start + (uint32_t)width - 1) > 0 || ChangesAt(stats, start + (uint32_t)width - 2) > 0;
}

}  // namespace

int ParseWatchSpan(const char* text, uint32_t* from, uint32_t* to, std::string* why) {
    const char* p = text;
    uint32_t a = 0, b = 0;
    if (!ReadOffset(&p, &a) || *p != '-' || (++p, !ReadOffset(&p, &b)) || *p != '\0') {
        *why = "not two hexadecimal offsets FROM-TO, TO the first offset past the span (0BC0-0C00, say)";
        return 0;
    }
    char words[160];
    if (a > 0xFFFF || b > 0x10000) {
        snprintf(words, sizeof words, "%X-%X reaches past the simulator's last offset, FFFF (TO at most 10000)",
                 (unsigned)a, (unsigned)b);
    } else if (a == b) {
        snprintf(words, sizeof words, "%04X-%04X is empty: TO is the first offset past the span (%04X-%04X for one byte)",
                 (unsigned)a, (unsigned)b, (unsigned)a, (unsigned)(a + 1));
    } else if (a > b) {
        snprintf(words, sizeof words, "%04X-%04X is reversed: FROM comes first (%04X-%04X)", (unsigned)a, (unsigned)b,
                 (unsigned)b, (unsigned)a);
    } else if (b - a > (uint32_t)kWatchMostBytes) {
        snprintf(words, sizeof words, "%04X-%04X spans %u bytes, more than the %d --watch reads", (unsigned)a,
                 (unsigned)b, (unsigned)(b - a), (int)kWatchMostBytes);
    } else {
        *from = a;
        *to = b;
        return 1;
    }
    *why = words;
    return 0;
}

void BeginWatch(WatchStats* stats, uint32_t from, uint32_t to) {
    size_t bytes = to - from;
    stats->from = from;
    stats->to = to;
    stats->samples = 0;
    stats->last.assign(bytes, 0);
    stats->changes.assign(bytes, 0);
    stats->changesAlone.assign(bytes, 0);
    stats->widths.assign(bytes * 4, WatchWidth{});
    stats->values.assign(bytes * 4 * kWatchDistinctKept, 0);
}

void NoteWatchBytes(WatchStats* stats, const uint8_t* bytes) {
    uint32_t span = stats->to - stats->from;
    int first = stats->samples == 0;
    for (uint32_t i = 0; !first && i < span; ++i) {
        if (bytes[i] == stats->last[i]) continue;
        stats->changes[i] += 1;
        if (i > 0 && bytes[i - 1] == stats->last[i - 1]) stats->changesAlone[i] += 1;
    }
    for (uint32_t i = 0; i < span; ++i) {
        for (int k = 0; k < 4; ++k) {
            int width = kWidths[k];
            if (i + (uint32_t)width > span) break;
            WatchWidth* w = &stats->widths[i * 4 + (uint32_t)k];
            uint64_t v = LoadLittleEndian(bytes + i, width);
            int64_t s = SignExtend(v, width);
            uint64_t* kept = &stats->values[(i * 4 + (uint32_t)k) * kWatchDistinctKept];
            uint32_t held = w->distinct < (uint32_t)kWatchDistinctKept ? w->distinct : (uint32_t)kWatchDistinctKept;
            bool known = false;
            for (uint32_t j = 0; j < held && !known; ++j) known = kept[j] == v;
            if (!known && w->distinct < (uint32_t)kWatchDistinctKept) kept[w->distinct++] = v;
            if (first || v < w->lowestUnsigned) w->lowestUnsigned = v;
            if (first || v > w->highestUnsigned) w->highestUnsigned = v;
            if (first || s < w->lowestSigned) w->lowestSigned = s;
            if (first || s > w->highestSigned) w->highestSigned = s;
            if (width >= 4) {
                double r = ReadReal(v, width);
                if (first) w->realPlausible = 1;
                if (!PlausibleReal(r)) {
                    w->realPlausible = 0;
                } else {
                    if (first || r < w->lowestReal) w->lowestReal = r;
                    if (first || r > w->highestReal) w->highestReal = r;
                }
            }
        }
    }
    memcpy(stats->last.data(), bytes, span);
    stats->samples += 1;
}

std::vector<WatchCandidate> RankWatchCandidates(const WatchStats* stats) {
    std::vector<WatchCandidate> found;
    uint32_t free = stats->from;  // the first byte no field has taken yet
    for (uint32_t o = stats->from; o < stats->to;) {
        if (ChangesAt(stats, o) == 0) {
            ++o;
            continue;
        }
        WatchCandidate c = {};
        // A real number's lowest bytes may stand still (0.5 and 0.25 have zero bytes there): its start
        // is looked for at and below the first byte that changed, doubles first.
        bool real = false;
        for (int width : {8, 4}) {
            uint32_t lowest = o >= free + (uint32_t)(width - 1) ? o - (uint32_t)(width - 1) : free;
            for (uint32_t start = lowest; start <= o && !real; ++start) {
                if (!RealFieldAt(stats, start, width)) continue;
                const WatchWidth* w = WidthAt(stats, start, width == 4 ? 2 : 3);
                c.offset = start;
                c.width = width;
                c.kind = kWatchReal;
                c.distinct = w->distinct;
                c.realLowest = w->lowestReal;
                c.realHighest = w->highestReal;
                real = true;
            }
            if (real) break;
        }
        if (!real) {
            // Upwards from the changing byte while the next byte changes, at most a quarter of its
            // changes without the byte below it (a step of a whole multiple of 256, say).
            int extent = 1;
            while (extent < 4 && o + (uint32_t)extent < stats->to) {
                uint32_t next = o + (uint32_t)extent - stats->from;
                if (stats->changes[next] == 0 || 4 * stats->changesAlone[next] > stats->changes[next]) break;
                ++extent;
            }
            int width = extent == 1 ? 1 : extent == 2 ? 2 : 4;
            if (o + (uint32_t)width > stats->to) width = 2;
            int k = width == 1 ? 0 : width == 2 ? 1 : 2;
            const WatchWidth* w = WidthAt(stats, o, k);
            // Signed where that reading spans less: a value that crosses zero reads as a jump from
            // near the top to near the bottom unsigned. Where both span alike, a wider field whose
            // values all have the top bit set is more likely a lever below its middle than a
            // number past 32767. Four bytes are read signed by the program whatever the size's
            // sign, so values past the signed top can only be shown signed.
            uint64_t unsignedSpan = w->highestUnsigned - w->lowestUnsigned;
            uint64_t signedSpan = (uint64_t)w->highestSigned - (uint64_t)w->lowestSigned;
            bool isSigned = signedSpan < unsignedSpan || (signedSpan == unsignedSpan && width > 1 && w->highestSigned < 0) ||
                            (width == 4 && w->highestUnsigned > 0x7FFFFFFFu);
            c.offset = o;
            c.width = width;
            c.kind = isSigned ? kWatchSigned : kWatchUnsigned;
            c.distinct = w->distinct;
            c.lowest = isSigned ? w->lowestSigned : (int64_t)w->lowestUnsigned;
            c.highest = isSigned ? w->highestSigned : (int64_t)w->highestUnsigned;
        }
        c.changes = 0;
        for (uint32_t b = c.offset; b < c.offset + (uint32_t)c.width; ++b) c.changes = std::max(c.changes, ChangesAt(stats, b));
        c.keyLine = CandidateKeyLine(&c);
        found.push_back(c);
        free = c.offset + (uint32_t)c.width;
        o = free;
    }
    std::stable_sort(found.begin(), found.end(), [](const WatchCandidate& a, const WatchCandidate& b) {
        if (a.distinct != b.distinct) return a.distinct > b.distinct;
        if (a.changes != b.changes) return a.changes > b.changes;
        return a.offset < b.offset;
    });
    return found;
}
