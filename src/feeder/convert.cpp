// The conversions from a device's value buffers to its report's fields: axes scaled onto
// 1..32768, button groups masked to their size, and hats either continuous (hundredths of a
// degree) or packed 4-way codes. Plain code on purpose: the cycle's benchmark measured no saving
// worth a second path (BENCHMARKS.md, "The conversions' plain forms").
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/config.h"
#include "feeder/feeder.h"

// Real numbers are converted in double precision on both builds: the 32-bit one must not keep
// intermediates in the x87's wider registers (0.015 x 100 is 1.5 in double, 1.4999... there), so
// it is built for SSE2 arithmetic, and this holds it to that.
static_assert(FLT_EVAL_METHOD == 0, "floating-point expressions must be evaluated in their own type");

namespace {

const int64_t kAxisTop = 32768;
const int32_t kFullCircle = 36000;

bool IsPrimed(int device) {
    return DeviceStates[device].primed != 0;
}

uint32_t ReadValueBuffer(const MappingEntry* entry) {
    const uint8_t* b = entry->valueBuffer;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// The bytes of the value word the entry's size reads: 1 for a size of 0 (whose buffer no read
// fills), never more than 4.
int BytesOf(const MappingEntry* entry) {
    int n = BytesReadBy(entry->size);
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

// The value of a floating source: its 4 bytes as a single, or its 8 as a double.
double ReadReal(const MappingEntry* entry) {
    if (entry->size == 4) {
        float single;
        memcpy(&single, entry->valueBuffer, sizeof single);
        return single;
    }
    double value;
    memcpy(&value, entry->valueBuffer, sizeof value);
    return value;
}

// |raw| of a floating source on 1..32768 the way ScaleAxis scales an integer: the second end's
// side 1, the first's 32768, a value past an end (an infinity too) that end. 0 for an entry
// without a source, or whose ends are equal or too far apart for their difference to be a
// number; 0 for a NaN too, which only a table the loader did not make can hold where it is asked.
int32_t ScaleRealAxis(const MappingEntry* entry, double raw) {
    double first = entry->realFirstEnd, second = entry->realSecondEnd;
    double lo = first < second ? first : second;
    double hi = first < second ? second : first;
    double span = hi - lo;
    if (entry->sourceOffset == 0 || !(span > 0.0) || std::isinf(span) || std::isnan(raw)) return 0;
    int64_t g;  // counted from the lower end
    if (raw < lo) {
        g = 1;
    } else if (raw > hi) {
        g = kAxisTop;
    } else {
        // Half away from zero, on a quantity that is never negative.
        g = 1 + (int64_t)std::floor((raw - lo) / span * (double)(kAxisTop - 1) + 0.5);
    }
    return (int32_t)(first > second ? g : kAxisTop + 1 - g);
}

// A continuous hat from degrees: hundredths of a degree rounded half away from zero, taken into
// 0..35999; centred for a NaN or an infinity.
uint32_t RealHat(double degrees) {
    double hundredths = std::round(degrees * 100.0);
    if (!std::isfinite(hundredths)) return kHatCentred;
    double turn = std::fmod(hundredths, (double)kFullCircle);  // exact, and of the sign of hundredths
    if (turn < 0) turn += kFullCircle;
    return (uint32_t)turn % (uint32_t)kFullCircle;  // -0.0 and a remainder of -0.0 + 36000 alike
}

// A 4-way hat's code from its value buffer's first byte: 255 centred (0xF), else 0..3.
uint32_t HatCode(const MappingEntry* entry) {
    uint8_t b = entry->valueBuffer[0];
    return b == 255 ? 0xFu : (uint32_t)(b & 3);
}

}  // namespace

void ConvertAxes(int device, DeviceReport* report) {
    bool primed = IsPrimed(device);
    const DeviceReport* last = &DeviceStates[device].lastReport;
    for (int control = kControlX; control <= kControlT; ++control) {
        const MappingEntry* entry = &MappingTable[device][control];
        int32_t* axis = ReportAxis(report, control);
        if (!entry->floating) {
            *axis = ScaleAxis(entry, primed ? ReadSized(entry) : entry->initialValue);
            continue;
        }
        double raw = primed ? ReadReal(entry) : entry->realInitial;
        if (!std::isnan(raw)) {
            *axis = ScaleRealAxis(entry, raw);
        } else if (last->device != 0) {
            // No number to scale: the axis stays where the device's last report had it. Asked of
            // the report rather than of priming: a tool that primes a device to convert what it
            // reads sends it no report.
            DeviceReport previous = *last;
            *axis = *ReportAxis(&previous, control);
        } else {
            *axis = ScaleRealAxis(entry, entry->realInitial);
        }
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
            if (hats[k].floating) {
                pov[k] = RealHat(ReadReal(&hats[k]));
                continue;
            }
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
