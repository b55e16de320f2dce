// The conversions from a mapping entry's value buffer to a report field: axes scaled onto
// 1..32768, and hats either continuous (hundredths of a degree) or packed 4-way codes.
#include <cstdint>

#include "config/config.h"
#include "feeder/feeder.h"

namespace {

// Indexed by the magnitude of an entry's size. A size of 0 reads nothing; its row only keeps the
// index in range.
const uint32_t kValueMask[5] = {0xFF, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
const uint32_t kSignBit[5] = {0x80, 0x80, 0x8000, 0x800000, 0};
const uint32_t kSignExtension[5] = {0xFFFFFF00, 0xFFFFFF00, 0xFFFF0000, 0xFF000000, 0};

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

// Scales entry (device, control)'s value onto 1..32768, running from the second range end (1)
// to the first (32768). Returns 0 for an entry without a source or with an empty range.
// Ranges wider than 65535 values would round their topmost values one step past the scale; the
// result is held on the scale instead.
int32_t ConvertAxis(int device, int control) {
    const MappingEntry* entry = &MappingTable[device][control];
    int32_t lo = entry->firstRangeEnd < entry->secondRangeEnd ? entry->firstRangeEnd : entry->secondRangeEnd;
    int32_t hi = entry->firstRangeEnd < entry->secondRangeEnd ? entry->secondRangeEnd : entry->firstRangeEnd;
    if (entry->sourceOffset == 0 || lo == hi) return 0;

    int32_t raw;
    if (IsPrimed(device)) {
        int n = SizeMagnitude(entry);
        uint32_t bits = ReadValueBuffer(entry) & kValueMask[n];
        if (entry->size < 0 && (bits & kSignBit[n])) bits |= kSignExtension[n];
        raw = (int32_t)bits;
    } else {
        raw = entry->initialValue;
    }

    int32_t g;
    if (raw < lo) {
        g = 1;
    } else if (raw > hi) {
        g = kAxisTop;
    } else {
        // The widest range times 32768 needs 47 bits. Ranges of fewer than 2^17 values (all the usual
        // ones) fit the same exact arithmetic in 32 unsigned bits, which divides several times
        // faster; this runs for every axis of every device at every poll.
        uint64_t span = (uint64_t)((int64_t)hi - lo) + 1;
        uint64_t offset = (uint64_t)((int64_t)raw - lo);
        uint64_t scaled;
        if (span <= kNarrowSpan) {
            scaled = ((uint32_t)offset * (uint32_t)kAxisTop + (uint32_t)span / 2) / (uint32_t)span + 1;
        } else {
            scaled = (offset * kAxisTop + span / 2) / span + 1;
        }
        g = scaled > (uint64_t)kAxisTop ? kAxisTop : (int32_t)scaled;
    }
    return entry->firstRangeEnd > entry->secondRangeEnd ? g : kAxisTop + 1 - g;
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
