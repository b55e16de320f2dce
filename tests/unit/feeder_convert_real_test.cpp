// Floating sources (F4, F8): axes scaled from a float or a double, continuous hats from degrees,
// at the edges where rounding, infinities and NaN decide. The 32-bit build must give the same
// field for every row: the table runs in both builds' unit tiers, and the conversions hold the
// arithmetic to double precision.
#include <cmath>
#include <cstring>
#include <limits>

#include "feeder_support.h"

using namespace feedertest;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void SetRealEntry(int device, int control, int8_t size, double initial, double first, double second) {
    MappingEntry* e = &MappingTable[device][control];
    *e = MappingEntry{};
    e->sourceOffset = 0x0BC0;
    e->size = size;
    e->floating = 1;
    e->realInitial = initial;
    e->realFirstEnd = first;
    e->realSecondEnd = second;
}

void SetRealValue(int device, int control, double value) {
    MappingEntry* e = &MappingTable[device][control];
    if (e->size == 4) {
        float single = (float)value;
        memcpy(e->valueBuffer, &single, sizeof single);
    } else {
        memcpy(e->valueBuffer, &value, sizeof value);
    }
}

struct RealAxisCase {
    const char* what;
    int8_t size;
    double first, second, raw;
    int32_t expected;
};

// With ends lo < hi: below lo 1, above hi 32768, else 1 + floor((raw - lo) / (hi - lo) * 32767
// + 0.5), counted from the first end's side when it is the larger, else turned round.
const RealAxisCase kRealAxisCases[] = {
    {"-1..1, the first end", 8, -1.0, 1.0, -1.0, 32768},
    {"-1..1, the second end", 8, -1.0, 1.0, 1.0, 1},
    {"-1..1, the middle: 16383.5 rounds up", 8, -1.0, 1.0, 0.0, 16384},
    {"-1..1, -0.0 as 0", 8, -1.0, 1.0, -0.0, 16384},
    {"-1..1, just inside the first end", 8, -1.0, 1.0, std::nextafter(-1.0, 0.0), 32768},
    {"-1..1, just outside the first end", 8, -1.0, 1.0, std::nextafter(-1.0, -2.0), 32768},
    {"-1..1, just outside the second end", 8, -1.0, 1.0, std::nextafter(1.0, 2.0), 1},
    {"1..-1 reversed, the first end", 8, 1.0, -1.0, 1.0, 32768},
    {"1..-1 reversed, the second end", 8, 1.0, -1.0, -1.0, 1},
    {"1..-1 reversed, the middle: counted from the low end", 8, 1.0, -1.0, 0.0, 16385},
    {"0..32767, 1 is one step", 8, 0.0, 32767.0, 1.0, 32767},
    {"0..32767, 0.5 rounds half away from zero", 8, 0.0, 32767.0, 0.5, 32767},
    {"0..32767, 0.4999 stays", 8, 0.0, 32767.0, 0.4999, 32768},
    {"+infinity past the larger end", 8, -1.0, 1.0, kInf, 1},
    {"-infinity past the smaller end", 8, -1.0, 1.0, -kInf, 32768},
    {"a very small range, its middle", 8, 0.0, 1e-300, 5e-301, 16384},
    {"a subnormal in 0..1", 8, 0.0, 1.0, 4.9e-324, 32768},
    {"subnormal ends, the upper one", 8, 0.0, 1e-310, 1e-310, 1},
    {"equal ends moved apart at load: 5..6, raw 5.5", 8, 5.0, 6.0, 5.5, 16384},
    {"ends equal past 2^53: no range", 8, 1e17, 1e17, 1e17, 0},
    {"a difference that overflows: no range", 8, -1e308, 1e308, 0.0, 0},
    {"a float: 0.25 of 0..1", 4, 0.0, 1.0, 0.25, 24576},
    {"a float: 1e39 is +infinity in a float", 4, 0.0, 1.0, 1e39, 1},
};

TEST(ConvertAxes, RealSourcesTable) {
    for (const RealAxisCase& c : kRealAxisCases) {
        SCOPED_TRACE(c.what);
        for (int other = kControlX; other <= kControlT; ++other) SetEntry(1, other, 0, 0);
        SetRealEntry(1, kControlZ, c.size, 0.0, c.first, c.second);
        SetRealValue(1, kControlZ, c.raw);
        PrimeDevices(1);
        DeviceReport report{};
        ConvertAxes(1, &report);
        EXPECT_EQ(report.axisZ, c.expected) << "raw " << c.raw;
        EXPECT_EQ(report.axisX, 0) << "an axis without a source";
    }
}

// The initial value is converted before the device's first report; a NaN later leaves the axis
// where the device's last report had it, and before any report gives the initial value's place.
TEST(ConvertAxes, RealNaNKeepsTheLastReportsAxis) {
    SetRealEntry(3, kControlX, 8, 0.5, 0.0, 1.0);
    SetRealValue(3, kControlX, kNaN);
    PrimeDevices(0);
    DeviceReport first{};
    ConvertAxes(3, &first);
    EXPECT_EQ(first.axisX, 16384) << "the initial value 0.5 before the first report";

    PrimeDevices(1u << 2);
    DeviceReport beforeAny{};
    ConvertAxes(3, &beforeAny);
    EXPECT_EQ(beforeAny.axisX, 16384) << "NaN with no report sent yet: the initial value's place";

    SetRealValue(3, kControlX, 0.25);
    DeviceReport sent{};
    sent.device = 3;
    ConvertAxes(3, &sent);
    EXPECT_EQ(sent.axisX, 24576);
    LogReportChanges(3, &sent);  // what the cycle does with every report it sends

    SetRealValue(3, kControlX, kNaN);
    DeviceReport next{};
    next.axisX = 777;  // whatever the report held from another device
    ConvertAxes(3, &next);
    EXPECT_EQ(next.axisX, 24576) << "NaN: where the last report had it";
}

struct RealHatCase {
    const char* what;
    int8_t size;
    double degrees;
    uint32_t expected;
};

const RealHatCase kRealHatCases[] = {
    {"-90", 8, -90.0, 27000},
    {"0", 8, 0.0, 0},
    {"-0.0", 8, -0.0, 0},
    {"0.015: 1.5 hundredths rounds to 2", 8, 0.015, 2},
    {"359.995 rounds to 36000, which is 0", 8, 359.995, 0},
    {"360", 8, 360.0, 0},
    {"720.5", 8, 720.5, 50},
    {"-0.004 rounds to -0: 0", 8, -0.004, 0},
    {"-0.005 rounds to -1: 35999", 8, -0.005, 35999},
    {"1e300 hundredths: exact remainder", 8, 1e300, (uint32_t)std::fmod(1e302, 36000.0)},
    {"NaN", 8, kNaN, 0xFFFF},
    {"+infinity", 8, kInf, 0xFFFF},
    {"-infinity", 8, -kInf, 0xFFFF},
    {"a float 90", 4, 90.0, 9000},
};

TEST(ConvertHats, RealSourcesTable) {
    for (const RealHatCase& c : kRealHatCases) {
        SCOPED_TRACE(c.what);
        PovSwitchMask = 0;
        PrimeDevices(1u << 5);
        for (int k = 0; k < 4; ++k) SetEntry(6, kControlPov1 + k, 0, 0);
        SetRealEntry(6, kControlPov2, c.size, 0.0, 0.0, 1.0);
        SetRealValue(6, kControlPov2, c.degrees);
        uint32_t pov[4];
        ConvertHats(6, pov);
        EXPECT_EQ(Hex(pov[1]), Hex(c.expected)) << "degrees " << c.degrees;
        EXPECT_EQ(Hex(pov[0]), Hex(0)) << "a hat without a source reads 0, as ever";
    }
}

}  // namespace
