// A device's report fields worked out from its mapping entries as the README defines them, one
// control at a time and in wide arithmetic: the oracle the program's conversions are held to by
// the conversion's fuzz target and the unit tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/config.h"

namespace oracle {

// The four bytes of a value buffer as an unsigned number, least significant first.
inline uint32_t BufferValue(const MappingEntry& e) {
    return (uint32_t)e.valueBuffer[0] | (uint32_t)e.valueBuffer[1] << 8 | (uint32_t)e.valueBuffer[2] << 16 |
           (uint32_t)e.valueBuffer[3] << 24;
}

// The value an entry of size |size| reads: |size| bytes (magnitude, at most 4; a size of 0 reads
// one), signed when the size is negative. Four bytes are the whole 32-bit value, the width of the
// range ends too, and read as signed whatever the size's sign.
inline int64_t SizedValue(const MappingEntry& e) {
    int64_t bytes = e.size < 0 ? -(int64_t)e.size : e.size;
    if (bytes == 0) bytes = 1;
    if (bytes > 4) bytes = 4;
    int64_t value = 0;
    for (int64_t i = bytes - 1; i >= 0; --i) value = value * 256 + e.valueBuffer[i];
    int64_t modulus = (int64_t)1 << (8 * bytes);
    if ((e.size < 0 || bytes == 4) && value >= modulus / 2) value -= modulus;
    return value;
}

// The axis field: 0 without a source or with equal ends; else the value (the initial value before
// the device's first report) on 1..32768, a value at or past the second end giving 1 and at or
// past the first 32768, between them rounded to nearest and held on the scale.
inline int32_t Axis(const MappingEntry& e, bool primed) {
    if (e.sourceOffset == 0 || e.firstRangeEnd == e.secondRangeEnd) return 0;
    int64_t value = primed ? SizedValue(e) : e.initialValue;
    int64_t lo = e.firstRangeEnd < e.secondRangeEnd ? e.firstRangeEnd : e.secondRangeEnd;
    int64_t hi = e.firstRangeEnd < e.secondRangeEnd ? e.secondRangeEnd : e.firstRangeEnd;
    int64_t fromLow;
    if (value <= lo) {
        fromLow = 1;
    } else if (value > hi) {
        fromLow = 32768;
    } else {
        int64_t span = hi - lo + 1;
        fromLow = ((value - lo) * 32768 + span / 2) / span + 1;
        if (fromLow > 32768) fromLow = 32768;
    }
    return (int32_t)(e.firstRangeEnd > e.secondRangeEnd ? fromLow : 32769 - fromLow);
}

// A floating source's value: its first 4 bytes as a single for F4, its 8 as a double for F8.
inline double RealValue(const MappingEntry& e) {
    if (e.size == 4) {
        float single;
        memcpy(&single, e.valueBuffer, 4);
        return single;
    }
    double value;
    memcpy(&value, e.valueBuffer, 8);
    return value;
}

// A floating axis, for a device that has had no report yet (a NaN takes the initial value's
// place): 0 without a source, with a NaN or infinite end or an empty or overflowing range;
// otherwise at or past the lower end 1, at or past the upper 32768, between them
// 1 + floor((raw - lo) / (hi - lo) * 32767 + 0.5), counted from the first end's side when it
// is the larger.
inline int32_t RealAxis(const MappingEntry& e, bool primed) {
    double a = e.realFirstEnd, b = e.realSecondEnd;
    if (e.sourceOffset == 0 || std::isnan(a) || std::isnan(b)) return 0;
    double lo = std::fmin(a, b), hi = std::fmax(a, b);
    if (!std::isfinite(hi - lo) || hi - lo == 0.0) return 0;
    double raw = primed ? RealValue(e) : e.realInitial;
    if (std::isnan(raw)) raw = e.realInitial;
    if (std::isnan(raw)) return 0;
    int32_t fromLow;
    if (raw <= lo) {
        fromLow = 1;
    } else if (raw >= hi) {
        fromLow = 32768;
    } else {
        fromLow = 1 + (int32_t)std::floor((raw - lo) / (hi - lo) * 32767.0 + 0.5);
    }
    return a > b ? fromLow : 32769 - fromLow;
}

// A floating continuous hat: degrees to hundredths, rounded half away from zero, into
// 0..35999; centred before the first report and for a NaN or an infinity.
inline uint32_t RealHat(const MappingEntry& e, bool primed) {
    if (!primed) return 0xFFFF;
    double hundredths = std::round(RealValue(e) * 100.0);
    if (!std::isfinite(hundredths)) return 0xFFFF;
    double m = std::fmod(hundredths, 36000.0);
    if (m < 0) m += 36000.0;
    return (uint32_t)m % 36000u;
}

// A button group: the value read without its sign, only the bytes the size reads; before the
// device's first report, the initial value as it stands.
inline uint32_t Buttons(const MappingEntry& e, bool primed) {
    if (!primed) return (uint32_t)e.initialValue;
    int64_t value = SizedValue(e);
    int64_t bytes = e.size < 0 ? -(int64_t)e.size : e.size;
    if (bytes == 0) bytes = 1;
    if (bytes > 4) bytes = 4;
    return (uint32_t)(value & (((int64_t)1 << (8 * bytes)) - 1));
}

// Hat field |field| (0..3) of a device whose hats are |hats|: centred (0xFFFF) before the first
// report; continuous, the four bytes as a signed number, negative centred, else modulo 36000;
// 4-way, nibble j holds hat j's code (first byte 255: 0xF, else its low two bits) for j from
// |field| up, and 0xF below.
inline uint32_t Hat(const MappingEntry hats[4], int field, bool fourWay, bool primed) {
    if (!primed) return 0xFFFF;
    if (!fourWay) {
        if (hats[field].floating) return RealHat(hats[field], primed);
        int64_t v = (int32_t)BufferValue(hats[field]);
        return v < 0 ? 0xFFFF : (uint32_t)(v % 36000);
    }
    uint32_t result = 0;
    for (int j = 0; j < 4; ++j) {
        uint32_t code = 0xF;
        if (j >= field && hats[j].valueBuffer[0] != 255) code = hats[j].valueBuffer[0] % 4;
        result += code << (4 * j);
    }
    return result;
}

}  // namespace oracle
