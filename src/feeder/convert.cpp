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
constexpr uint32_t kValueMask[5] = {0xFF, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

const int32_t kAxisTop = 0x8000;
// (span - 1) * 32768 + span / 2 stays below 2^32 for every span up to this.
const uint64_t kNarrowSpan = (1u << 17) - 1;
const int32_t kFullCircle = 36000;

uint32_t ReadValueBuffer(const MappingEntry* entry) {
    const uint8_t* b = entry->valueBuffer;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

constexpr int MagnitudeOf(int size) {
    int n = size < 0 ? -size : size;
    return n > 4 ? 4 : n;  // the loader never gives more; a table index must not trust that
}

int SizeMagnitude(const MappingEntry* entry) {
    return MagnitudeOf(entry->size);
}

// A button group's mask for each value of the entry's size byte as it lies in the entry (-4..4 as
// 0..255), so the cycle looks the mask up with the byte as it stands.
struct ButtonMasks {
    uint32_t bySize[256];
};
constexpr ButtonMasks MakeButtonMasks() {
    ButtonMasks masks{};
    for (int b = 0; b < 256; ++b) masks.bySize[b] = kValueMask[MagnitudeOf(b < 128 ? b : b - 256)];
    return masks;
}
constexpr ButtonMasks kButtonMasks = MakeButtonMasks();

// What a button group of |entry| sends once its device has had its first report: the value read,
// masked to the entry's size and never sign extended.
uint32_t ReadButtonGroup(const MappingEntry* entry) {
    return ReadValueBuffer(entry) & kButtonMasks.bySize[(uint8_t)entry->size];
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
    return ReadButtonGroup(entry);
}

namespace {

// What ConvertAxis works out from an entry's source, size and range ends, kept per axis and worked
// out again only when the entry no longer matches: a load rewrites entries, the cycle never does,
// so at every poll they are compared instead of the scale being worked out anew.
// 64 bytes, each kept one on a cache line of its own (the array is aligned, not the type, so a
// scale on the stack needs no more than the usual alignment): the poll reads nothing of an axis
// but its entry and this.
struct AxisScale {
    // The entry's bytes before its value buffer (range ends, initial value, offset and size) when
    // this was worked out, as two words read at bytes 0 and 7, so they share byte 7. A scale not
    // yet worked out holds two words that disagree on that byte, which no entry can match.
    uint64_t key[2] = {0, 0xFF};
    // The value read from the bits the entry's size reads: masked to them, then sign extended
    // from the top one (signBit 0 for an unsigned size) as ((bits ^ signBit) - signBit). With
    // bias = signBit + lo the same steps give the value's distance above lo.
    uint32_t valueMask = 0, signBit = 0, bias = 0;
    // The usual case, on one comparison: a distance above lo under fastCount is in the range, and
    // its result is (quotient ^ quotientXor) + quotientAdd, where g = quotient + 1 is the place on
    // 1..32768 counted from lo. fastCount is the span for a usable range of at most 65535 values,
    // whose quotients stay under 32768 so no g needs holding on the scale; 0 for every other
    // entry, which then takes the full path.
    uint32_t fastCount = 0;
    uint32_t span = 0;       // hi - lo + 1, when narrow
    uint32_t halfSpan = 0;   // rounds the quotient to nearest
    int32_t quotientXor = 0, quotientAdd = 0;  // g - 1 itself and 1 when reversed, else 32769 - g
    // The range; for an entry without a source or with two equal ends, an empty one that sends
    // every value to one of the two results below, both 0 for such an entry.
    int32_t lo = 0, hi = 0;
    int32_t belowResult = 0, aboveResult = 0;  // for a value under lo, over hi
};
static_assert(sizeof(AxisScale) == 64, "one cache line an axis");
alignas(64) AxisScale AxisScales[kDeviceCount + 1][kControlBtns1];
// The widest range whose quotients all stay under 32768: (span - 1) * 32768 + span / 2 is under
// span * 32768 while span / 2 is under 32768.
const uint32_t kFastSpan = 65535;

static_assert(offsetof(MappingEntry, valueBuffer) == 15, "the entry's bytes before its value buffer");
// Whether |s| was worked out from |entry| as it stands.
bool ScaleMatches(const AxisScale* s, const MappingEntry* entry) {
    uint64_t head[2];
    memcpy(&head[0], entry, sizeof head[0]);
    memcpy(&head[1], (const uint8_t*)entry + 7, sizeof head[1]);
    return head[0] == s->key[0] && head[1] == s->key[1];
}

// Out of line: it runs once per axis after a load, and inlined into every poll's path it would
// keep that path from being inlined in its turn.
[[gnu::noinline]] void WorkOutScale(AxisScale* s, const MappingEntry* entry) {
    memcpy(&s->key[0], entry, sizeof s->key[0]);
    memcpy(&s->key[1], (const uint8_t*)entry + 7, sizeof s->key[1]);
    s->lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    s->hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    bool usable = entry->sourceOffset != 0 && s->lo != s->hi;
    bool reversed = entry->firstRangeEnd > entry->secondRangeEnd;
    uint64_t span = (uint64_t)((int64_t)s->hi - s->lo) + 1;
    s->span = (uint32_t)span;
    s->halfSpan = (uint32_t)(span / 2);
    s->fastCount = usable && span <= kFastSpan ? (uint32_t)span : 0;
    // A size of 0 reads as one byte, as the size tables have it.
    int n = SizeMagnitude(entry);
    uint32_t bits = 8u * (uint32_t)(n == 0 ? 1 : n);
    s->valueMask = 0xFFFFFFFFu >> (32u - bits);
    s->signBit = entry->size < 0 ? 1u << (bits - 1) : 0;
    // g itself is (g - 1) + 1, and 32769 - g is ((g - 1) ^ -1) + 32769.
    s->quotientXor = reversed ? 0 : -1;
    s->quotientAdd = reversed ? 1 : kAxisTop + 1;
    s->belowResult = reversed ? 1 : kAxisTop;
    s->aboveResult = reversed ? kAxisTop : 1;
    if (!usable) {
        s->lo = INT32_MAX;
        s->hi = INT32_MIN;
        s->belowResult = 0;
        s->aboveResult = 0;
    }
    s->bias = s->signBit + (uint32_t)s->lo;
}

inline const AxisScale* KeptScaleOf(int device, int control, const MappingEntry* entry) {
    AxisScale* s = &AxisScales[device][control];
    if (!ScaleMatches(s, entry)) [[unlikely]] WorkOutScale(s, entry);
    return s;
}

// How far above |s|'s lo the value |entry|'s buffer holds lies, modulo 2^32, the value read as
// the entry's size reads it.
inline uint32_t ReadAxisOffset(const MappingEntry* entry, const AxisScale* s) {
    return ((ReadValueBuffer(entry) & s->valueMask) ^ s->signBit) - s->bias;
}

// The value lying |offset| above |s|'s lo, modulo 2^32, held to the range, then scaled onto
// 1..32768.
inline int32_t ScaleAxis(uint32_t offset, const AxisScale* s) {
    if (offset < s->fastCount) {
        uint32_t quotient = (offset * (uint32_t)kAxisTop + s->halfSpan) / s->span;
        return (int32_t)(((int32_t)quotient ^ s->quotientXor) + s->quotientAdd);
    }
    int32_t raw = (int32_t)(offset + (uint32_t)s->lo);
    if (raw < s->lo) return s->belowResult;
    if (raw > s->hi) return s->aboveResult;
    int32_t g;
    uint64_t span = (uint64_t)((int64_t)s->hi - s->lo) + 1;
    if (span <= kNarrowSpan) {
        // The widest range times 32768 needs 47 bits. Ranges of fewer than 2^17 values (all the
        // usual ones) fit the same exact arithmetic in 32 unsigned bits, which divides several
        // times faster.
        uint32_t scaled = (offset * (uint32_t)kAxisTop + s->halfSpan) / s->span + 1;
        g = scaled > (uint32_t)kAxisTop ? kAxisTop : (int32_t)scaled;
    } else {
        uint64_t wideOffset = (uint64_t)((int64_t)raw - s->lo);
        uint64_t scaled = (wideOffset * kAxisTop + span / 2) / span + 1;
        g = scaled > (uint64_t)kAxisTop ? kAxisTop : (int32_t)scaled;
    }
    return ((g - 1) ^ s->quotientXor) + s->quotientAdd;
}

// The axis value of |entry| on |s|'s scale: the value read (or, before the device's first report,
// the initial value) held to the range, then scaled onto 1..32768.
inline int32_t AxisOf(const MappingEntry* entry, const AxisScale* s, bool primed) {
    uint32_t offset = primed ? ReadAxisOffset(entry, s) : (uint32_t)entry->initialValue - (uint32_t)s->lo;
    return ScaleAxis(offset, s);
}

}  // namespace

void ConvertButtonGroups(int device, DeviceReport* report) {
    const MappingEntry* groups = &MappingTable[device][kControlBtns1];
    if (IsPrimed(device)) {
        report->buttons0 = ReadButtonGroup(&groups[0]);
        report->buttons1 = ReadButtonGroup(&groups[1]);
        report->buttons2 = ReadButtonGroup(&groups[2]);
        report->buttons3 = ReadButtonGroup(&groups[3]);
    } else {
        report->buttons0 = (uint32_t)groups[0].initialValue;
        report->buttons1 = (uint32_t)groups[1].initialValue;
        report->buttons2 = (uint32_t)groups[2].initialValue;
        report->buttons3 = (uint32_t)groups[3].initialValue;
    }
}

// Scales entry (device, control)'s value onto 1..32768, running from the second range end (1)
// to the first (32768). Returns 0 for an entry without a source or with an empty range.
// Ranges wider than 65535 values would round their topmost values one step past the scale; the
// result is held on the scale instead.
int32_t ConvertAxis(int device, int control) {
    const MappingEntry* entry = &MappingTable[device][control];
    if (control >= 0 && control < kControlBtns1) {
        return AxisOf(entry, KeptScaleOf(device, control, entry), IsPrimed(device));
    }
    AxisScale spare;  // not an axis control: nothing is kept for it
    WorkOutScale(&spare, entry);
    return AxisOf(entry, &spare, IsPrimed(device));
}

// The report's axis fields in control order (X, Y, Z, R, U, V, S, T): R lies after U and V.
void ConvertAxes(int device, DeviceReport* report) {
    int32_t* const field[kControlBtns1] = {&report->axisX, &report->axisY, &report->axisZ, &report->axisR,
                                           &report->axisU, &report->axisV, &report->axisS, &report->axisT};
    const MappingEntry* entries = MappingTable[device];
    // Two loops, so the test of the device's first report is made once and not once per axis.
    if (IsPrimed(device)) {
#pragma GCC unroll 8
        for (int control = 0; control < kControlBtns1; ++control) {
            const MappingEntry* entry = &entries[control];
            *field[control] = AxisOf(entry, KeptScaleOf(device, control, entry), true);
        }
    } else {
        for (int control = 0; control < kControlBtns1; ++control) {
            const MappingEntry* entry = &entries[control];
            *field[control] = AxisOf(entry, KeptScaleOf(device, control, entry), false);
        }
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
