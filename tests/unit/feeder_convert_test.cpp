// Axis scaling, button groups and hat encoding, one table per conversion, each run through the
// per-device conversions the cycle runs.
#include "convert_oracle.h"
#include "feeder_support.h"

using namespace feedertest;

namespace {

// Axis |control| of |device| as ConvertAxes gives it.
int32_t AxisOf(int device, int control) {
    DeviceReport report{};
    ConvertAxes(device, &report);
    return *ReportAxis(&report, control);
}

uint32_t ButtonsOf(int device, int group) {
    DeviceReport report{};
    ConvertButtonGroups(device, &report);
    return *ReportButtons(&report, group);
}

uint32_t HatOf(int device, int field) {
    uint32_t pov[4];
    ConvertHats(device, pov);
    return pov[field];
}

struct AxisCase {
    const char* what;
    int8_t size;
    int32_t initial, first, second;
    uint32_t buffer;
    bool primed;
    int32_t expected;
};

const AxisCase kAxisCases[] = {
    // The X key of the README's worked example: size -2, ends -16384 and 16383 (and swapped).
    {"initial value 0 before the first report", -2, 0, -16384, 16383, 0xC000, false, 16384},
    {"-16384 (00 C0)", -2, 0, -16384, 16383, 0xC000, true, 32768},
    {"8192 (00 20)", -2, 0, -16384, 16383, 0x2000, true, 8192},
    {"16383 (FF 3F)", -2, 0, -16384, 16383, 0x3FFF, true, 1},
    {"-20000 (E0 B1)", -2, 0, -16384, 16383, 0xB1E0, true, 32768},
    {"swapped ends, -16384", -2, 0, 16383, -16384, 0xC000, true, 1},
    {"swapped ends, 0", -2, 0, 16383, -16384, 0x0000, true, 16385},
    {"swapped ends, 16383", -2, 0, 16383, -16384, 0x3FFF, true, 32768},
    // Upper bytes beyond the size are masked away; a signed value is extended from its size.
    {"size -2 ignores bytes 2 and 3", -2, 0, -16384, 16383, 0x12342000, true, 8192},
    {"size 2 reads 0xC000 unsigned: above the range", 2, 0, -16384, 16383, 0xC000, true, 1},
    {"size -1, 0x80 is -128", -1, 0, -128, 127, 0x80, true, 32768},
    {"size -3, 0x800000 is the lowest value", -3, 0, -8388608, 8388607, 0x800000, true, 32768},
    // One unsigned byte, 0..255 and swapped.
    {"size 1, 0..255, raw 0", 1, 0, 0, 255, 0, true, 32768},
    {"size 1, 0..255, raw 128", 1, 0, 0, 255, 128, true, 16384},
    {"size 1, 0..255, raw 255", 1, 0, 0, 255, 255, true, 128},
    {"size 1, 255..0, raw 0", 1, 0, 255, 0, 0, true, 1},
    {"size 1, 255..0, raw 128", 1, 0, 255, 0, 128, true, 16385},
    {"size 1, 255..0, raw 255", 1, 0, 255, 0, 255, true, 32641},
    // Boundaries either side of a range.
    {"one below the smaller end", 4, 0, 100, 200, 99, true, 32768},
    {"one above the larger end", 4, 0, 100, 200, 201, true, 1},
    {"initial value is not masked", 1, 300, 0, 1000, 0, false, 22947},
    // Wide ranges: 64-bit arithmetic, no overflow.
    {"0..1000000, raw 500000", 4, 0, 0, 1000000, 500000, true, 16384},
    {"0..65534, raw 65534", 4, 0, 0, 65534, 65534, true, 1},
    // Either side of the widest range the 32-bit division takes (131071 values).
    {"0..131070, raw 65535", 4, 0, 0, 131070, 65535, true, 16384},
    {"0..131070, raw 131069", 4, 0, 0, 131070, 131069, true, 1},
    {"0..131071, raw 77777", 4, 0, 0, 131071, 77777, true, 13324},
    {"0..131071, raw 100000", 4, 0, 0, 131071, 100000, true, 7768},
    // Wider than 65535 values: the top raw values would land one step outside 1..32768.
    {"0..65536, raw 65536 held at 1", 4, 0, 0, 65536, 65536, true, 1},
    {"65536..0, raw 65536 held at 32768", 4, 0, 65536, 0, 65536, true, 32768},
    {"full 32-bit range, raw top held at 1", 4, 0, INT32_MIN, INT32_MAX, 0x7FFFFFFF, true, 1},
    {"full 32-bit range, raw bottom", 4, 0, INT32_MIN, INT32_MAX, 0x80000000, true, 32768},
    {"full 32-bit range swapped, raw top", 4, 0, INT32_MAX, INT32_MIN, 0x7FFFFFFF, true, 32768},
    {"full 32-bit range, raw 0", 4, 0, INT32_MIN, INT32_MAX, 0, true, 16384},
};

// Each case on each of the eight axes in turn, the other seven without a source (field 0), so a
// case also shows that every axis lands in its own field. The oracle is held to the same table.
TEST(ConvertAxes, Table) {
    for (const AxisCase& c : kAxisCases) {
        for (int control = kControlX; control <= kControlT; ++control) {
            SCOPED_TRACE(std::string(c.what) + ", axis control " + std::to_string(control));
            for (int other = kControlX; other <= kControlT; ++other) SetEntry(1, other, 0, 0);
            SetEntry(1, control, 0x0BC2, c.size, c.initial, c.first, c.second);
            SetBuffer(1, control, c.buffer);
            PrimeDevices(c.primed ? 1 : 0);
            DeviceReport report{};
            ConvertAxes(1, &report);
            for (int other = kControlX; other <= kControlT; ++other) {
                EXPECT_EQ(*ReportAxis(&report, other), other == control ? c.expected : 0) << "axis control " << other;
            }
            EXPECT_EQ(oracle::Axis(MappingTable[1][control], c.primed), c.expected) << "the oracle";
        }
    }
}

TEST(ConvertAxes, EveryAxisStaysOnTheScaleAcrossAWideRange) {
    // Every raw value of a range of 100001 values, in steps, lands inside 1..32768.
    SetEntry(2, kControlT, 0x0100, 4, 0, 0, 100000);
    PrimeDevices(2);
    for (uint32_t raw = 0; raw <= 100000; raw += 7) {
        SetBuffer(2, kControlT, raw);
        int32_t v = AxisOf(2, kControlT);
        ASSERT_TRUE(v >= 1 && v <= 32768) << "raw " << raw << " gave " << v;
    }
}

// Either side of 65535 values, the widest range whose rounded values all stay on the scale, ends in
// either order, every value from just below the range to just above it gives what the scale's
// definition gives, worked out here in 64 bits: g = (distance above the lower end * 32768 +
// span / 2) / span + 1, held at 32768; the first range end's side is 32768.
TEST(ConvertAxes, EitherSideOfTheWidestExactRangeFollowsTheDefinition) {
    for (int64_t span : {65534, 65535, 65536, 65537}) {
        for (bool reversed : {false, true}) {
            const int64_t lo = -1000, hi = lo + span - 1;
            SCOPED_TRACE("span " + std::to_string(span) + (reversed ? ", ends swapped" : ""));
            SetEntry(1, kControlY, 0x0100, 4, 0, (int32_t)(reversed ? hi : lo), (int32_t)(reversed ? lo : hi));
            PrimeDevices(1);
            std::vector<int64_t> raws = {lo - 1, lo, lo + 1, hi - 1, hi, hi + 1};
            for (int64_t raw = lo; raw <= hi; raw += 61) raws.push_back(raw);
            for (int64_t raw : raws) {
                int32_t fromLow;  // on 1..32768, counted from the lower end
                if (raw < lo) {
                    fromLow = 1;
                } else if (raw > hi) {
                    fromLow = 32768;
                } else {
                    int64_t g = ((raw - lo) * 32768 + span / 2) / span + 1;
                    fromLow = (int32_t)(g > 32768 ? 32768 : g);
                }
                int32_t expected = reversed ? fromLow : 32769 - fromLow;
                SetBuffer(1, kControlY, (uint32_t)(int32_t)raw);
                ASSERT_EQ(AxisOf(1, kControlY), expected) << "raw " << raw;
            }
        }
    }
}

TEST(ConvertAxes, NoSourceOrEmptyRangeGivesZero) {
    struct {
        const char* what;
        uint16_t offset;
        int32_t first, second;
    } cases[] = {
        {"offset 0 with a range and a value", 0, -16384, 16383},
        {"equal range ends", 0x0BC2, 5, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetEntry(3, kControlY, c.offset, -2, 1234, c.first, c.second);
        SetBuffer(3, kControlY, 0x2000);
        for (uint16_t primed : {0, 4}) {
            PrimeDevices(primed);
            EXPECT_EQ(AxisOf(3, kControlY), 0) << "primed mask " << primed;
        }
    }
}

struct PovCase {
    const char* what;
    bool fourWay;
    uint32_t buffers[4];  // POV1..POV4 value buffers
    uint32_t expected[4];
};

const PovCase kPovCases[] = {
    {"continuous, 4-byte values", false, {9000, 36000, 45000, 0xFFFFFFFF}, {9000, 0, 9000, 0xFFFF}},
    {"continuous, 2-byte 0xFFFF and the top", false, {0xFFFF, 35999, 0, 72001}, {29535, 35999, 0, 1}},
    {"4-way, bytes 0 1 255 3", true, {0, 1, 255, 3}, {0x3F10, 0x3F1F, 0x3FFF, 0x3FFF}},
    {"4-way, 4 is North and 254 South", true, {4, 254, 255, 255}, {0xFF20, 0xFF2F, 0xFFFF, 0xFFFF}},
    {"4-way, only the first byte counts", true, {0xFFFFFF01, 0x102, 0xFF, 0x00}, {0x0F21, 0x0F2F, 0x0FFF, 0x0FFF}},
    {"4-way, all centred", true, {255, 255, 255, 255}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
    {"4-way, no entries", true, {0, 0, 0, 0}, {0x0000, 0x000F, 0x00FF, 0x0FFF}},
};

TEST(ConvertHats, Table) {
    for (const PovCase& c : kPovCases) {
        SCOPED_TRACE(c.what);
        PovSwitchMask = c.fourWay ? 0x0010 : 0;
        PrimeDevices(0x0010);
        for (int k = 0; k < 4; ++k) SetBuffer(5, kControlPov1 + k, c.buffers[k]);
        uint32_t pov[4];
        ConvertHats(5, pov);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Hex(pov[k]), Hex(c.expected[k])) << "hat field " << k + 1;
            EXPECT_EQ(Hex(oracle::Hat(&MappingTable[5][kControlPov1], k, c.fourWay, true)), Hex(c.expected[k]))
                << "the oracle, hat field " << k + 1;
        }
    }
}

TEST(ConvertHats, CentredBeforeTheFirstReportInEitherMode) {
    for (uint16_t povSwitch : {0x0000, 0x0040}) {
        PovSwitchMask = povSwitch;
        PrimeDevices(0xFFBF);  // every device but 7
        for (int k = 0; k < 4; ++k) SetBuffer(7, kControlPov1 + k, 9000);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Hex(HatOf(7, k)), "0xFFFF") << "POV switch mask " << povSwitch << ", hat " << k + 1;
        }
    }
}

struct ButtonCase {
    const char* what;
    int8_t size;
    int32_t initial;
    uint32_t buffer;
    bool primed;
    uint32_t expected;
};

const ButtonCase kButtonCases[] = {
    {"4 bytes, every bit", 4, 0, 0xF00FA55A, true, 0xF00FA55A},
    {"2 bytes: the upper two ignored", 2, 0, 0xF00FA55A, true, 0x0000A55A},
    {"-2 bytes: never sign extended", -2, 0, 0x0000A55A, true, 0x0000A55A},
    {"1 byte", 1, 0, 0x12345680, true, 0x80},
    {"-1 byte, top bit set", -1, 0, 0xFFFFFF80, true, 0x80},
    {"3 bytes", 3, 0, 0xFF818283, true, 0x818283},
    {"-3 bytes", -3, 0, 0xFF818283, true, 0x818283},
    {"size 0 (a bare Btns2): one byte", 0, 0, 0x0000017F, true, 0x7F},
    {"-4 bytes", -4, 0, 0x80000001, true, 0x80000001},
    {"before the first report: the initial value untouched", 1, -2, 0x000000FF, false, 0xFFFFFFFE},
    {"before the first report, size 0", 0, 0x1234, 0x000000FF, false, 0x1234},
};

// Each case on each of the four groups in turn, the other three all zero, so a case also shows
// that every group lands in its own field.
TEST(ConvertButtonGroups, Table) {
    for (const ButtonCase& c : kButtonCases) {
        for (int group = 0; group < 4; ++group) {
            SCOPED_TRACE(std::string(c.what) + ", group " + std::to_string(group + 1));
            for (int other = 0; other < 4; ++other) SetEntry(6, kControlBtns1 + other, 0, 0);
            SetEntry(6, kControlBtns1 + group, 0x3300, c.size, c.initial);
            SetBuffer(6, kControlBtns1 + group, c.buffer);
            PrimeDevices(c.primed ? 0x0020 : 0);
            for (int other = 0; other < 4; ++other) {
                EXPECT_EQ(Hex(ButtonsOf(6, other)), Hex(other == group ? c.expected : 0)) << "group " << other + 1;
            }
            EXPECT_EQ(Hex(oracle::Buttons(MappingTable[6][kControlBtns1 + group], c.primed)), Hex(c.expected))
                << "the oracle";
        }
    }
}

}  // namespace
