// The size field's floating forms, F4 and F8, and the real-number fields that come with them.
// Everything here is a form the integer rules read as size 0 and skip, so no file that worked
// before changes meaning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "config_fixture.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kSmallest = std::numeric_limits<double>::denorm_min();
const double kLargest = std::numeric_limits<double>::max();

// "0." and |zeros| zeros: what a number written with many leading zeros begins with.
std::string PointZeros(int zeros) { return "0." + std::string((size_t)zeros, '0'); }

struct RealCase {
    std::string value;
    int control;
    ParseOutcome outcome;
    int8_t size;  // of an accepted entry
    double initial, first, second;
};

const RealCase kRealCases[] = {
    {"0BC0,F8,0,-1.0,1.0", kControlX, kKeyAccepted, 8, 0.0, -1.0, 1.0},
    {"0BC8,F4", kControlZ, kKeyAccepted, 4, 0.0, 0.0, 1.0},  // equal ends: the second moved up
    {"0BC8,f8", kControlZ, kKeyAccepted, 8, 0.0, 0.0, 1.0},
    {"0BC8, \tF4,1", kControlZ, kKeyAccepted, 4, 1.0, 0.0, 1.0},  // blanks before the size
    {"0BD0,F8", kControlPov1, kKeyAccepted, 8, 0.0, 0.0, 1.0},
    {"0BC0,F8,+2.5e1,-.5,5.", kControlY, kKeyAccepted, 8, 25.0, -0.5, 5.0},
    {"0BC0,F8,1.5e,2E+2x,3e-2", kControlY, kKeyAccepted, 8, 1.5, 200.0, 0.03},  // text after ignored
    {"0BC0,F8,x10,xFFFFFFFF,x7FFFFFFF", kControlY, kKeyAccepted, 8, 16.0, -1.0, 2147483647.0},
    {"0BC0,F8,0,1e999,-1e999", kControlY, kKeyAccepted, 8, 0.0, kInf, -kInf},
    {"0BC0,F8,1e-999,inf,nan", kControlY, kKeyAccepted, 8, 0.0, 0.0, 1.0},  // no inf, no nan
    {"0BC0,F8,0,0x10,2.5", kControlY, kKeyAccepted, 8, 0.0, 0.0, 2.5},  // 0x10 reads as 0
    {"0BC0,F8,0,1e17,1e17", kControlY, kKeyAccepted, 8, 0.0, 1e17, 1e17},  // still equal
    // Beyond the doubles: the magnitude decides, zeros after the point counted. 1e-401 written
    // plainly and with its exponent after a thousand zeros, 1e401 plainly and after the zeros.
    {"0BC0,F8," + PointZeros(400) + "1," + PointZeros(1000) + "1e600,-" + PointZeros(1000) + "1e600", kControlY,
     kKeyAccepted, 8, 0.0, 0.0, 1.0},  // equal ends: the second moved up
    {"0BC0,F8,1e401,1" + std::string(401, '0') + "," + PointZeros(1000) + "1e1402", kControlY, kKeyAccepted, 8, kInf,
     kInf, kInf},
    // Within the doubles the zeros weigh as much: 1 and 0.1 after a thousand of them.
    {"0BC0,F8,-1e401," + PointZeros(1000) + "1e1001," + PointZeros(1000) + "1e1000", kControlY, kKeyAccepted, 8,
     -kInf, 1.0, 0.1},
    // The smallest subnormal, 4.94e-324, and half of it, 2.47e-324, which rounds to 0 below and
    // to the smallest above; written plainly, after 323 zeros and with an exponent after 1000.
    {"0BC0,F8,4.9406564584124654e-324,2.4703282292062327e-324,2.4703282292062328e-324", kControlY, kKeyAccepted, 8,
     kSmallest, 0.0, kSmallest},
    {"0BC0,F8," + PointZeros(323) + "49406564584124654," + PointZeros(323) + "24703282292062327," + PointZeros(323) +
         "24703282292062328",
     kControlY, kKeyAccepted, 8, kSmallest, 0.0, kSmallest},
    {"0BC0,F8," + PointZeros(1000) + "49406564584124654e677," + PointZeros(1000) + "24703282292062327e677," +
         PointZeros(1000) + "24703282292062328e677",
     kControlY, kKeyAccepted, 8, kSmallest, 0.0, kSmallest},
    // The largest double, 1.7976931348623157e308: up to half a step above it still reads as it,
    // past that as an infinity; written after a thousand zeros.
    {"0BC0,F8," + PointZeros(1000) + "17976931348623157e1309," + PointZeros(1000) + "17976931348623158e1309," +
         PointZeros(1000) + "17976931348623159e1309",
     kControlY, kKeyAccepted, 8, kLargest, kLargest, kInf},
    {"0BC0,F8,1.7976931348623157e308,-1.7976931348623159e308,-" + PointZeros(1000) + "17976931348623157e1309",
     kControlY, kKeyAccepted, 8, kLargest, -kInf, -kLargest},
    {"0BC0,F5", kControlX, kSkippedSizeZero, 0, 0, 0, 0},
    {"0BC0,F48", kControlX, kSkippedSizeZero, 0, 0, 0, 0},
    {"0BC0,F", kControlX, kSkippedSizeZero, 0, 0, 0, 0},
    {"0BC0,F 8", kControlX, kSkippedSizeZero, 0, 0, 0, 0},
    {"0BC0,F8", kControlBtns1, kSkippedFloatButtons, 0, 0, 0, 0},
    {"0BC0,F4", kControlBtns4, kSkippedFloatButtons, 0, 0, 0, 0},
};

TEST(ParseControlValue, RealTable) {
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.value + ", control " + std::to_string(c.control));
        MappingEntry e{};
        ParseNotes notes{};
        EXPECT_EQ(ParseControlValue(c.value.c_str(), c.control, &e, &notes), c.outcome);
        EXPECT_EQ(notes.floatRead, 1);
        if (c.outcome != kKeyAccepted) {
            EXPECT_EQ(e.sourceOffset, 0) << "a skipped key leaves the entry unused";
            continue;
        }
        EXPECT_EQ(e.floating, 1);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.realInitial, c.initial);
        EXPECT_EQ(e.realFirstEnd, c.first);
        EXPECT_EQ(e.realSecondEnd, c.second);
        EXPECT_EQ(e.initialValue | e.firstRangeEnd | e.secondRangeEnd, 0) << "the integer fields stay 0";
    }
}

// The loader skips a floating hat of a device whose hats are 4-way: a real number gives no
// direction code. A continuous device keeps it.
class RealLoader : public ConfigFileTest {};

TEST_F(RealLoader, FloatingHatOnAFourWayDeviceIsSkipped) {
    Write("[Joystick1]\nPOVswitch=Yes\nPOV1=0BD0,F8\nPOV2=0BD8,1\n[Joystick2]\nPOV1=0BD0,F8\n");
    LoadConfiguration();
    EXPECT_EQ(MappingTable[1][kControlPov1].sourceOffset, 0) << "4-way: skipped";
    EXPECT_EQ(MappingTable[1][kControlPov2].sourceOffset, 0x0BD8) << "an integer hat beside it stays";
    EXPECT_EQ(MappingTable[2][kControlPov1].sourceOffset, 0x0BD0) << "continuous: taken";
    EXPECT_EQ(MappingTable[2][kControlPov1].floating, 1);
}

}  // namespace
