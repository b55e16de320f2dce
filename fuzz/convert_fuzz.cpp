// Fuzzes the conversions the cycle runs against the unit tests' oracle: the first byte picks the
// device (1..16), the second whether it has had its first report and whether its hats are 4-way
// switches, then the device's sixteen mapping entries as they lie in the table (missing bytes read
// as zero). Every axis, button group and hat field must be what the oracle works out; the first
// that is not is named, with both values, and the run stops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/unit/convert_oracle.h"
#include "config/config.h"
#include "feeder/feeder.h"

namespace {

void Check(uint32_t actual, uint32_t expected, const char* what, int index) {
    if (actual == expected) return;
    fprintf(stderr, "convert_fuzz: %s %d is 0x%08X, the oracle says 0x%08X\n", what, index, (unsigned)actual,
            (unsigned)expected);
    abort();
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
    for (int control = kControlX; control <= kControlT; ++control) {
        int32_t expected = entries[control].floating ? oracle::RealAxis(entries[control], primed)
                                                     : oracle::Axis(entries[control], primed);
        Check((uint32_t)*ReportAxis(&report, control), (uint32_t)expected, "axis control", control);
    }
    for (int group = 0; group < 4; ++group) {
        Check(*ReportButtons(&report, group), oracle::Buttons(entries[kControlBtns1 + group], primed), "button group",
              group + 1);
    }
    for (int field = 0; field < 4; ++field) {
        Check(report.pov[field], oracle::Hat(&entries[kControlPov1], field, fourWay, primed), "hat field", field + 1);
    }
    return 0;
}
