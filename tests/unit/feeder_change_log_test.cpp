// The change log: the lines and line feeds LogReportChanges writes, read back from the log file
// with the time stamps taken away.
#include "feeder_support.h"

using namespace feedertest;

namespace {

DeviceReport ReportFor(int device) {
    DeviceReport r = {};
    r.device = (uint8_t)device;
    return r;
}

// What one call writes: the log's growth across it.
std::string LinesOf(int device, const DeviceReport& report) {
    size_t before = LoggedText().size();
    LogReportChanges(device, &report);
    return LoggedText().substr(before);
}

// Two reports in a row to one device: what the first writes, then what the second writes against
// it. The second report is the first with |change| applied.
struct SequenceCase {
    const char* what;
    int device;
    bool fourWay;
    void (*first)(DeviceReport*);
    const char* firstLines;
    void (*change)(DeviceReport*);
    const char* secondLines;
};

const SequenceCase kSequenceCases[] = {
    {"the worked example", 1, false,
     [](DeviceReport* r) {
         r->axisX = 16384;
         for (uint32_t& pov : r->pov) pov = 0xFFFF;
     },
     "Joy 1: X = 0\r\nJoy 1: POV1 = Off\r\nJoy 1: POV2 = Off\r\nJoy 1: POV3 = Off\r\nJoy 1: POV4 = Off\r\n\n",
     [](DeviceReport* r) {
         r->axisX = 16264;
         for (uint32_t& pov : r->pov) pov = 0;
     },
     "Joy 1: X = 120\r\nJoy 1: POV1 = 0.00\r\nJoy 1: POV2 = 0.00\r\nJoy 1: POV3 = 0.00\r\n"
     "Joy 1: POV4 = 0.00\r\n\n"},
    {"an unchanged report writes nothing, not even the line feed", 2, false,
     [](DeviceReport* r) { r->axisY = 500; }, "Joy 2: Y = 15884\r\n\n",
     [](DeviceReport*) {}, ""},
    {"an axis losing its source reads 16384 (axis value 0)", 4, false,
     [](DeviceReport* r) { r->axisS = 100; }, "Joy 4: S = 16284\r\n\n",
     [](DeviceReport* r) { r->axisS = 0; }, "Joy 4: S = 16384\r\n\n"},
    {"4-way hats leaving centre: only the hats that moved", 6, true,
     [](DeviceReport* r) {
         for (uint32_t& pov : r->pov) pov = 0xFFFF;
     },
     "Joy 6: POV1 = Off\r\nJoy 6: POV2 = Off\r\nJoy 6: POV3 = Off\r\nJoy 6: POV4 = Off\r\n\n",
     [](DeviceReport* r) { r->pov[0] = 0x3F10; },
     "Joy 6: POV1 = North\r\nJoy 6: POV2 = East\r\nJoy 6: POV4 = West\r\n\n"},
    {"one button group changing logs that group only", 8, false,
     [](DeviceReport* r) {
         r->buttons0 = 1;
         r->buttons2 = 2;
     },
     "Joy 8: Btns  0-31 = x00000001\r\nJoy 8: Btns 64-95 = x00000002\r\n\n",
     [](DeviceReport* r) { r->buttons2 = 6; }, "Joy 8: Btns 64-95 = x00000006\r\n\n"},
    {"a continuous hat centring again", 11, false,
     [](DeviceReport* r) { r->pov[2] = 18000; }, "Joy 11: POV3 = 180.00\r\n\n",
     [](DeviceReport* r) { r->pov[2] = 0xFFFF; }, "Joy 11: POV3 = Off\r\n\n"},
};

TEST(LogReportChanges, SequenceTable) {
    UseTestLog();
    for (const SequenceCase& c : kSequenceCases) {
        SCOPED_TRACE(c.what);
        PovSwitchMask = c.fourWay ? (uint16_t)(1u << (c.device - 1)) : 0;
        DeviceReport r = ReportFor(c.device);
        c.first(&r);
        EXPECT_EQ(LinesOf(c.device, r), c.firstLines);
        c.change(&r);
        EXPECT_EQ(LinesOf(c.device, r), c.secondLines);
    }
}

struct FieldCase {
    const char* what;
    bool fourWay;
    void (*set)(DeviceReport*);
    const char* expected;  // lines after a first report of all zero fields
};

const FieldCase kFieldCases[] = {
    {"axis 16384", false, [](DeviceReport* r) { r->axisX = 16384; }, "Joy 3: X = 0\r\n\n"},
    {"axis 1", false, [](DeviceReport* r) { r->axisX = 1; }, "Joy 3: X = 16383\r\n\n"},
    {"axis 32768", false, [](DeviceReport* r) { r->axisX = 32768; }, "Joy 3: X = -16384\r\n\n"},
    {"axes in control order, R before U",
     false,
     [](DeviceReport* r) {
         r->axisX = 1; r->axisY = 2; r->axisZ = 3; r->axisR = 4;
         r->axisU = 5; r->axisV = 6; r->axisS = 7; r->axisT = 8;
     },
     "Joy 3: X = 16383\r\nJoy 3: Y = 16382\r\nJoy 3: Z = 16381\r\nJoy 3: R = 16380\r\n"
     "Joy 3: U = 16379\r\nJoy 3: V = 16378\r\nJoy 3: S = 16377\r\nJoy 3: T = 16376\r\n\n"},
    {"axis shown from its low 16 bits", false, [](DeviceReport* r) { r->axisZ = 0x10001; },
     "Joy 3: Z = 16383\r\n\n"},
    {"button group 0x8005", false, [](DeviceReport* r) { r->buttons0 = 0x8005; },
     "Joy 3: Btns  0-31 = x00008005\r\n\n"},
    {"every button group, labels as written",
     false,
     [](DeviceReport* r) {
         r->buttons0 = 1; r->buttons1 = 0xABCDEF01; r->buttons2 = 0x80000000; r->buttons3 = 0xFFFFFFFF;
     },
     "Joy 3: Btns  0-31 = x00000001\r\nJoy 3: Btns 32-63 = xABCDEF01\r\n"
     "Joy 3: Btns 64-95 = x80000000\r\nJoy 3: Btns 96-127 = xFFFFFFFF\r\n\n"},
    {"continuous hats",
     false,
     [](DeviceReport* r) { r->pov[0] = 9000; r->pov[1] = 33000; r->pov[2] = 35999; r->pov[3] = 0xFFFF; },
     "Joy 3: POV1 = 90.00\r\nJoy 3: POV2 = 330.00\r\nJoy 3: POV3 = 359.99\r\nJoy 3: POV4 = Off\r\n\n"},
    {"4-way hats 0x3F10", true, [](DeviceReport* r) { r->pov[0] = 0x3F10; },
     "Joy 3: POV2 = East\r\nJoy 3: POV3 = Off\r\nJoy 3: POV4 = West\r\n\n"},
    {"4-way codes 4 to 7 by their low bits", true, [](DeviceReport* r) { r->pov[0] = 0x7654; },
     "Joy 3: POV1 = North\r\nJoy 3: POV2 = East\r\nJoy 3: POV3 = South\r\nJoy 3: POV4 = West\r\n\n"},
    {"4-way: hat fields 2 to 4 only give the line feed", true,
     [](DeviceReport* r) { r->pov[1] = 0x0FFF; r->pov[3] = 7; }, "\n"},
    {"4-way: upper half of hat field 1 is not looked at", true,
     [](DeviceReport* r) { r->pov[0] = 0xABCD0000; }, "\n"},
};

TEST(LogReportChanges, FieldTable) {
    UseTestLog();
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.what);
        PovSwitchMask = c.fourWay ? 0x0004 : 0;
        DeviceReport zero = ReportFor(3);
        LogReportChanges(3, &zero);
        DeviceReport r = ReportFor(3);
        c.set(&r);
        EXPECT_EQ(LinesOf(3, r), c.expected);
    }
}

TEST(LogReportChanges, StoreIsPerDevice) {
    UseTestLog();
    DeviceReport a = ReportFor(9);
    a.axisX = 1;
    DeviceReport b = ReportFor(10);
    b.axisX = 1;
    EXPECT_EQ(LinesOf(9, a), "Joy 9: X = 16383\r\n\n");
    EXPECT_EQ(LinesOf(10, b), "Joy 10: X = 16383\r\n\n");
    EXPECT_EQ(LinesOf(9, a), "");
}

}  // namespace
