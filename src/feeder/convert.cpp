// The conversions from a mapping entry's value buffer to a report field: axes scaled onto
// 1..32768, and hats either continuous (hundredths of a degree) or packed 4-way codes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/config.h"
#include "feeder/feeder.h"

namespace {

// Indexed by the magnitude of an entry's size. A size of 0 reads nothing; its row only keeps the
// index in range.
const uint32_t kValueMask[5] = {0xFF, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

const int32_t kAxisTop = 0x8000;
// (span - 1) * 32768 + span / 2 stays below 2^32 for every span up to this.
const uint64_t kNarrowSpan = (1u << 17) - 1;
const int32_t kFullCircle = 36000;

uint32_t ReadValueBuffer(const MappingEntry* entry) {
    const uint8_t* b = entry->valueBuffer;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

int SizeMagnitude(const MappingEntry* entry) {
    int n = entry->size < 0 ? -entry->size : entry->size;
    return n > 4 ? 4 : n;  // the loader never gives more; a table index must not trust that
}

bool IsPrimed(int device) {
    return (PrimedMask >> (device - 1)) & 1u;
}

}  // namespace

// Button group of control |control| for device |device|: the masked value read, or the entry's
// initial value untouched while the device has not had its first report. No sign extension.
uint32_t ConvertButtons(int device, int control) {
    const MappingEntry* entry = &MappingTable[device][control];
    if (!IsPrimed(device)) return (uint32_t)entry->initialValue;
    return ReadValueBuffer(entry) & kValueMask[SizeMagnitude(entry)];
}

namespace {

// What ConvertAxis works out from an entry's source, size and range ends, kept per axis and worked
// out again only when those are no longer the entry's: a load rewrites them, the cycle never does,
// so at every poll they are compared instead of the scale being worked out anew.
struct AxisScale {
    uint64_t ends;    // the entry's two range ends when this was worked out, as they lie in it
    uint32_t source;  // and its offset and size
    // The range; for an entry without a source or with two equal ends, an empty one that sends
    // every value to one of the two results below, both 0 for such an entry.
    int32_t lo, hi;
    int32_t belowResult, aboveResult;  // for a value under lo, over hi
    uint32_t span;       // hi - lo + 1, when narrow
    uint32_t halfSpan;   // rounds the quotient to nearest
    uint32_t shift;      // 32 less the bits the entry's size reads
    uint32_t valueMask;  // the bits left after the shifts: all for a signed size
    int32_t flipXor, flipAdd;  // turn g into the result: g itself when reversed, else 32769 - g
    bool narrow;         // fewer than 2^17 values: the exact 32-bit arithmetic applies
};
AxisScale AxisScales[kDeviceCount + 1][kControlBtns1];
// Set in every kept source and never in an entry's, so a scale not yet worked out matches nothing.
const uint32_t kWorkedOut = 1u << 24;

// An entry's range ends, and its offset and size, each read as one word for one comparison.
static_assert(offsetof(MappingEntry, firstRangeEnd) == 0 && offsetof(MappingEntry, secondRangeEnd) == 4 &&
                  offsetof(MappingEntry, sourceOffset) == 12 && offsetof(MappingEntry, size) == 14 &&
                  offsetof(MappingEntry, valueBuffer) == 15,
              "the words EndsOf and SourceOf read");
uint64_t EndsOf(const MappingEntry* entry) {
    uint64_t ends;
    memcpy(&ends, entry, sizeof ends);
    return ends;
}
uint32_t SourceOf(const MappingEntry* entry) {
    uint32_t word;
    memcpy(&word, (const uint8_t*)entry + 12, sizeof word);
    return word & 0xFFFFFFu;  // the top byte is the first byte of the value buffer
}

void WorkOutScale(AxisScale* s, const MappingEntry* entry) {
    s->ends = EndsOf(entry);
    s->source = SourceOf(entry) | kWorkedOut;
    s->lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    s->hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    bool usable = entry->sourceOffset != 0 && s->lo != s->hi;
    bool reversed = entry->firstRangeEnd > entry->secondRangeEnd;
    uint64_t span = (uint64_t)((int64_t)s->hi - s->lo) + 1;
    s->narrow = span <= kNarrowSpan;
    s->span = (uint32_t)span;
    s->halfSpan = (uint32_t)(span / 2);
    // A size of 0 reads as one byte, as the size tables have it.
    int n = SizeMagnitude(entry);
    s->shift = 32u - 8u * (uint32_t)(n == 0 ? 1 : n);
    s->valueMask = entry->size < 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> s->shift;
    s->flipXor = reversed ? 0 : -1;
    s->flipAdd = reversed ? 0 : kAxisTop + 2;  // (g ^ -1) + 32770 is 32769 - g
    s->belowResult = reversed ? 1 : kAxisTop;
    s->aboveResult = reversed ? kAxisTop : 1;
    if (!usable) {
        s->lo = INT32_MAX;
        s->hi = INT32_MIN;
        s->belowResult = 0;
        s->aboveResult = 0;
    }
}

AxisScale* KeptScaleOf(int device, int control, const MappingEntry* entry) {
    AxisScale* s = &AxisScales[device][control];
    if (s->ends != EndsOf(entry) || s->source != (SourceOf(entry) | kWorkedOut)) WorkOutScale(s, entry);
    return s;
}

// The axis value of |entry| on |s|'s scale: the value read (or, before the first report, the
// initial value) held to the range, then scaled onto 1..32768.
inline int32_t ScaleAxis(const MappingEntry* entry, const AxisScale* s, bool primed) {
    int32_t raw;
    if (primed) {
        // The bits the size reads (a size of 0 reads one byte, as the mask table has it), sign
        // extended from the top one, then the extension masked away again for an unsigned size.
        uint32_t bits = ReadValueBuffer(entry) << s->shift;
        raw = (int32_t)((uint32_t)((int32_t)bits >> s->shift) & s->valueMask);
    } else {
        raw = entry->initialValue;
    }

    if (raw < s->lo) return s->belowResult;
    if (raw > s->hi) return s->aboveResult;
    int32_t g;
    if (s->narrow) {
        // The widest range times 32768 needs 47 bits. Ranges of fewer than 2^17 values (all the
        // usual ones) fit the same exact arithmetic in 32 unsigned bits, which divides several
        // times faster; this runs for every axis of every device at every poll.
        uint32_t offset = (uint32_t)raw - (uint32_t)s->lo;
        uint32_t scaled = (offset * (uint32_t)kAxisTop + s->halfSpan) / s->span + 1;
        g = scaled > (uint32_t)kAxisTop ? kAxisTop : (int32_t)scaled;
    } else {
        uint64_t span = (uint64_t)((int64_t)s->hi - s->lo) + 1;
        uint64_t offset = (uint64_t)((int64_t)raw - s->lo);
        uint64_t scaled = (offset * kAxisTop + span / 2) / span + 1;
        g = scaled > (uint64_t)kAxisTop ? kAxisTop : (int32_t)scaled;
    }
    return (g ^ s->flipXor) + s->flipAdd;
}

}  // namespace

void ConvertButtonGroups(int device, uint32_t groups[4]) {
    bool primed = IsPrimed(device);
    for (int k = 0; k < 4; ++k) {
        const MappingEntry* entry = &MappingTable[device][kControlBtns1 + k];
        groups[k] = primed ? ReadValueBuffer(entry) & kValueMask[SizeMagnitude(entry)]
                           : (uint32_t)entry->initialValue;
    }
}

// Scales entry (device, control)'s value onto 1..32768, running from the second range end (1)
// to the first (32768). Returns 0 for an entry without a source or with an empty range.
// Ranges wider than 65535 values would round their topmost values one step past the scale; the
// result is held on the scale instead.
int32_t ConvertAxis(int device, int control) {
    const MappingEntry* entry = &MappingTable[device][control];
    if (control >= 0 && control < kControlBtns1) {
        return ScaleAxis(entry, KeptScaleOf(device, control, entry), IsPrimed(device));
    }
    AxisScale spare;  // not an axis control: nothing is kept for it
    WorkOutScale(&spare, entry);
    return ScaleAxis(entry, &spare, IsPrimed(device));
}

void ConvertAxes(int device, int32_t axes[kControlBtns1]) {
    bool primed = IsPrimed(device);
#pragma GCC unroll 8
    for (int control = 0; control < kControlBtns1; ++control) {
        const MappingEntry* entry = &MappingTable[device][control];
        axes[control] = ScaleAxis(entry, KeptScaleOf(device, control, entry), primed);
    }
}

// Hat field |hat|+1 of device |device|: 0xFFFF (centred) before the device's first report;
// then hundredths of a degree, or for 4-way hats one 4-bit code per hat from |hat| to the last,
// packed from the low end, with 0xF (centred) below them.
uint32_t ConvertPov(int device, int hat) {
    if (!IsPrimed(device)) return kHatCentred;
    uint32_t bit = 1u << (device - 1);
    if (!(PovSwitchMask & bit)) {
        int32_t v = (int32_t)ReadValueBuffer(&MappingTable[device][kControlPov1 + hat]);
        if (v < 0) return kHatCentred;
        return (uint32_t)(v % kFullCircle);
    }
    // A 4-way device carries all four hats in hat field 1, hat j's code in nibble j. Fields 2 to 4
    // come from the same packing started at their own hat, so every field has the layout of field
    // 1: hat j's code sits in nibble j whichever field it is read from, and the nibbles of the hats
    // below the field's own stay 0xF, centred. They look redundant but are not to be cleared or
    // zeroed: a 0 nibble means North held, and these bytes are part of every report the driver
    // receives, which its journal and the Wine tier's report checks compare byte for byte.
    uint32_t packed = kHatCentred;
    for (int j = hat; j < 4; ++j) {
        uint8_t b = MappingTable[device][kControlPov1 + j].valueBuffer[0];
        uint32_t code = b == 255 ? 0xFu : (uint32_t)(b & 3);
        packed = (packed >> 4) | (code << 12);
    }
    return packed;
}

void ConvertHats(int device, uint32_t pov[4]) {
    if (!IsPrimed(device)) {
        for (int k = 0; k < 4; ++k) pov[k] = kHatCentred;
        return;
    }
    if (!((PovSwitchMask >> (device - 1)) & 1u)) {
        for (int k = 0; k < 4; ++k) pov[k] = ConvertPov(device, k);
        return;
    }
    // Field 1 holds every hat's code; field k+1 is the same with the k nibbles below set to 0xF,
    // as ConvertPov packs them.
    uint32_t packed = 0;
    for (int j = 0; j < 4; ++j) {
        uint8_t b = MappingTable[device][kControlPov1 + j].valueBuffer[0];
        packed |= (b == 255 ? 0xFu : (uint32_t)(b & 3)) << (4 * j);
    }
    for (int k = 0; k < 4; ++k) pov[k] = packed | (kHatCentred >> (16 - 4 * k));
}
