// Fuzzes the conversions the cycle runs: the first byte picks the device (1..16), the second
// whether it has had its first report and whether its hats are 4-way switches, then the device's
// sixteen mapping entries as they lie in the table (missing bytes read as zero). Button groups and
// hats must be what the unit tests' oracle works out. An axis is held to what any scaling onto
// 1..32768 must do, whatever its arithmetic, at the values the input brings and around its ends:
// nothing without a source or a range, else a value on the scale, 32768 past the first end and 1
// past the second (and at an end: at the smaller of whole-number ends, at either real one, since
// whole numbers are scaled as steps of equal width from the smaller end up), never moving back as
// the raw value rises, and mirrored (32769 - v) when the ends are swapped. The first failure is named, with its
// values, and the run stops. The hand-worked tables of the unit tests hold the values between.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "../tests/unit/convert_oracle.h"
#include "config/config.h"
#include "feeder/feeder.h"

namespace {

const int32_t kTop = 32768;

void Check(uint32_t actual, uint32_t expected, const char* what, int index) {
    if (actual == expected) return;
    fprintf(stderr, "convert_fuzz: %s %d is 0x%08X, the oracle says 0x%08X\n", what, index, (unsigned)actual,
            (unsigned)expected);
    abort();
}

void Fail(int control, double raw, const char* what, int32_t got, int32_t expected) {
    fprintf(stderr, "convert_fuzz: axis control %d at raw %.17g: %s: %d, expected %d\n", control, raw, what, (int)got,
            (int)expected);
    abort();
}

// The axis field |control| of |device| gets for |raw|, its entry |entry| otherwise: the raw value
// stands both in the value buffer (as 4 bytes, or for a floating source as a double) and as the
// initial value, so the device's first report or any later one scales it alike.
int32_t AxisAt(int device, int control, MappingEntry entry, double raw) {
    if (entry.floating) {
        entry.size = 8;
        entry.realInitial = raw;
        memcpy(entry.valueBuffer, &raw, sizeof raw);
    } else {
        int32_t whole = (int32_t)raw;
        entry.size = 4;
        entry.initialValue = whole;
        for (int i = 0; i < 4; ++i) entry.valueBuffer[i] = (uint8_t)((uint32_t)whole >> (8 * i));
    }
    MappingEntry kept = MappingTable[device][control];
    MappingTable[device][control] = entry;
    DeviceReport report{};
    ConvertAxes(device, &report);
    MappingTable[device][control] = kept;
    return *ReportAxis(&report, control);
}

// The raw values an axis is tried at: what the input holds, the ends and their neighbours, the
// middle, and the farthest values there are.
std::vector<double> RawValues(const MappingEntry& e) {
    std::vector<double> values;
    if (e.floating) {
        float single;
        double wide;
        memcpy(&single, e.valueBuffer, sizeof single);
        memcpy(&wide, e.valueBuffer, sizeof wide);
        const double inf = std::numeric_limits<double>::infinity();
        values = {e.realInitial, single, wide, -inf, inf, std::numeric_limits<double>::lowest(),
                  std::numeric_limits<double>::max(), e.realFirstEnd / 2 + e.realSecondEnd / 2};
        for (double end : {e.realFirstEnd, e.realSecondEnd}) {
            values.insert(values.end(), {end, std::nextafter(end, -inf), std::nextafter(end, inf)});
        }
        values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
                     values.end());
    } else {
        int32_t buffered;
        memcpy(&buffered, e.valueBuffer, sizeof buffered);
        values = {(double)e.initialValue, (double)buffered, (double)INT32_MIN, (double)INT32_MAX,
                  std::floor(((double)e.firstRangeEnd + e.secondRangeEnd) / 2)};
        for (int64_t end : {(int64_t)e.firstRangeEnd, (int64_t)e.secondRangeEnd}) {
            for (int64_t v : {end - 1, end, end + 1}) {
                if (v >= INT32_MIN && v <= INT32_MAX) values.push_back((double)v);
            }
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

// The properties above for axis |control| of |device|, at every value of RawValues.
void CheckAxisProperties(int device, int control) {
    const MappingEntry entry = MappingTable[device][control];
    double first = entry.floating ? entry.realFirstEnd : entry.firstRangeEnd;
    double second = entry.floating ? entry.realSecondEnd : entry.secondRangeEnd;
    bool scaled = entry.sourceOffset != 0 && first != second;
    // Real ends too far apart for their difference to be a number give no scale either.
    if (entry.floating) scaled = scaled && !std::isnan(first) && !std::isnan(second) && std::isfinite(first - second);
    MappingEntry swapped = entry;
    std::swap(swapped.firstRangeEnd, swapped.secondRangeEnd);
    std::swap(swapped.realFirstEnd, swapped.realSecondEnd);

    int32_t before = 0;
    double beforeRaw = 0;
    bool any = false;
    for (double raw : RawValues(entry)) {
        int32_t v = AxisAt(device, control, entry, raw);
        if (!scaled) {
            if (v != 0) Fail(control, raw, "an axis without a source or a range", v, 0);
            continue;
        }
        if (v < 1 || v > kTop) Fail(control, raw, "off the scale 1..32768", v, v < 1 ? 1 : kTop);
        // Past an end, or at one as said above: that end's value.
        bool atFirst = raw == first && (entry.floating || first < second);
        bool atSecond = raw == second && (entry.floating || second < first);
        bool pastFirst = atFirst || (first > second ? raw > first : raw < first);
        bool pastSecond = atSecond || (first > second ? raw < second : raw > second);
        if (pastFirst && v != kTop) Fail(control, raw, "at or past the first end", v, kTop);
        if (pastSecond && v != 1) Fail(control, raw, "at or past the second end", v, 1);
        // Rising raw values move the field towards the first end's side when that end is the
        // larger, towards the second's otherwise, and never back.
        if (any && raw > beforeRaw) {
            bool back = first > second ? v < before : v > before;
            if (back) Fail(control, raw, "moved back from the value below it", v, before);
        }
        before = v;
        beforeRaw = raw;
        any = true;
        int32_t mirrored = AxisAt(device, control, swapped, raw);
        if (mirrored != kTop + 1 - v) Fail(control, raw, "with the ends swapped", mirrored, kTop + 1 - v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int device = 1 + data[0] % kDeviceCount;
    bool primed = data[1] & 1, fourWay = data[1] & 2;
    data += 2;
    size -= 2;
    memset(MappingTable, 0, sizeof MappingTable);
    size_t n = size < sizeof MappingTable[device] ? size : sizeof MappingTable[device];
    memcpy(MappingTable[device], data, n);
    // A floating entry the loader makes reads 4 or 8 bytes; any other size is not one it makes.
    for (MappingEntry& e : MappingTable[device]) {
        if (e.floating) e.size = (e.size & 1) ? 8 : 4;
    }
    uint16_t bit = (uint16_t)(1u << (device - 1));
    DeviceStates[device].primed = primed ? 1 : 0;
    PovSwitchMask = fourWay ? bit : 0;

    DeviceReport report{};
    ConvertAxes(device, &report);
    ConvertButtonGroups(device, &report);
    ConvertHats(device, report.pov);
    const MappingEntry* entries = MappingTable[device];
    for (int group = 0; group < 4; ++group) {
        Check(*ReportButtons(&report, group), oracle::Buttons(entries[kControlBtns1 + group], primed), "button group",
              group + 1);
    }
    for (int field = 0; field < 4; ++field) {
        Check(report.pov[field], oracle::Hat(&entries[kControlPov1], field, fourWay, primed), "hat field", field + 1);
    }
    for (int control = kControlX; control <= kControlT; ++control) CheckAxisProperties(device, control);
    return 0;
}
