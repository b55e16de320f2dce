// The conversions from a device's value buffers to its report's fields: axes scaled onto
// 1..32768, button groups masked to their size, and hats either continuous (hundredths of a
// degree) or packed 4-way codes. Plain code on purpose: the cycle's benchmark measured no saving
// worth a second path (BENCHMARKS.md, "The cycle against its honest floor").
#include <cstdint>

#include "config/config.h"
#include "feeder/feeder.h"

namespace {

const int64_t kAxisTop = 32768;
const int32_t kFullCircle = 36000;

bool IsPrimed(int device) {
    return (PrimedMask >> (device - 1)) & 1u;
}

uint32_t ReadValueBuffer(const MappingEntry* entry) {
    const uint8_t* b = entry->valueBuffer;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// Bytes the entry's size reads: its magnitude, 1 for a size of 0, never more than 4.
int BytesOf(const MappingEntry* entry) {
    int n = entry->size < 0 ? -entry->size : entry->size;
    if (n == 0) return 1;
    return n > 4 ? 4 : n;
}

// The value read as the entry's size reads it: its low bytes, sign extended for a negative size.
// Four bytes are the whole 32-bit value, the width of the range ends, whatever the size's sign.
int32_t ReadSized(const MappingEntry* entry) {
    int unread = 32 - 8 * BytesOf(entry);
    uint32_t top = ReadValueBuffer(entry) << unread;  // the bytes read at the top of the word
    return entry->size < 0 ? (int32_t)top >> unread : (int32_t)(top >> unread);
}

// |raw| on 1..32768, the second range end's side 1 and the first's 32768; 0 for an entry without
// a source or with equal ends. A value outside the range gives its end. Ranges wider than 65535
// values would round their topmost values one step past the scale; those are held on it.
int32_t ScaleAxis(const MappingEntry* entry, int32_t raw) {
    int32_t first = entry->firstRangeEnd, second = entry->secondRangeEnd;
    if (entry->sourceOffset == 0 || first == second) return 0;
    int64_t lo = first < second ? first : second;
    int64_t hi = first < second ? second : first;
    int64_t g;  // counted from the lower end
    if (raw < lo) {
        g = 1;
    } else if (raw > hi) {
        g = kAxisTop;
    } else {
        uint64_t span = (uint64_t)(hi - lo) + 1;
        g = (int64_t)(((uint64_t)(raw - lo) * kAxisTop + span / 2) / span) + 1;
        if (g > kAxisTop) g = kAxisTop;
    }
    return (int32_t)(first > second ? g : kAxisTop + 1 - g);
}

// A 4-way hat's code from its value buffer's first byte: 255 centred (0xF), else 0..3.
uint32_t HatCode(const MappingEntry* entry) {
    uint8_t b = entry->valueBuffer[0];
    return b == 255 ? 0xFu : (uint32_t)(b & 3);
}

}  // namespace

void ConvertAxes(int device, DeviceReport* report) {
    bool primed = IsPrimed(device);
    for (int control = kControlX; control <= kControlT; ++control) {
        const MappingEntry* entry = &MappingTable[device][control];
        *ReportAxis(report, control) = ScaleAxis(entry, primed ? ReadSized(entry) : entry->initialValue);
    }
}

void ConvertButtonGroups(int device, DeviceReport* report) {
    bool primed = IsPrimed(device);
    for (int group = 0; group < 4; ++group) {
        const MappingEntry* entry = &MappingTable[device][kControlBtns1 + group];
        uint32_t value = (uint32_t)entry->initialValue;
        if (primed) value = ReadValueBuffer(entry) & (0xFFFFFFFFu >> (32 - 8 * BytesOf(entry)));
        *ReportButtons(report, group) = value;
    }
}

void ConvertHats(int device, uint32_t pov[4]) {
    const MappingEntry* hats = &MappingTable[device][kControlPov1];
    if (!IsPrimed(device)) {
        for (int k = 0; k < 4; ++k) pov[k] = kHatCentred;
    } else if (!((PovSwitchMask >> (device - 1)) & 1u)) {
        for (int k = 0; k < 4; ++k) {
            int32_t v = (int32_t)ReadValueBuffer(&hats[k]);
            pov[k] = v < 0 ? kHatCentred : (uint32_t)(v % kFullCircle);
        }
    } else {
        // Hat j's code sits in nibble j of every field. Field k+1 also reads the k hats below
        // its own as centred (0xF): these nibbles are part of every report the driver receives,
        // and a 0 there would mean North held.
        uint32_t packed = 0;
        for (int j = 0; j < 4; ++j) packed |= HatCode(&hats[j]) << (4 * j);
        for (int k = 0; k < 4; ++k) pov[k] = packed | (kHatCentred >> (16 - 4 * k));
    }
}
