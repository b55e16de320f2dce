// The change log: the lines and line feeds LogReportChanges writes, read back from the log file
// with the time stamps taken away.
#include <algorithm>
#include <thread>

#include "fake_console.h"
#include "fake_faults.h"
#include "feeder_support.h"
#include "log/log_internal.h"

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

namespace {

// Every control of |report| at a value whose line is as long as that control's line can be.
void SetLongestLines(DeviceReport* r) {
    r->axisX = r->axisY = r->axisZ = r->axisR = r->axisU = r->axisV = r->axisS = r->axisT = 0xFFFF;
    r->buttons0 = r->buttons1 = r->buttons2 = r->buttons3 = 0xFFFFFFFF;
    for (uint32_t& pov : r->pov) pov = 0x80000000u;  // "-21474836.48"
}

// A batch is one write to the file and one to the console, whatever it holds: the console costs a
// round trip per write, not per line.
TEST(LogReportChanges, EachReportIsOneWriteToTheFileAndOneToTheConsole) {
    UseTestLog();
    PovSwitchMask = 0;
    struct WriteCase {
        const char* what;
        void (*set)(DeviceReport*);
        int lines;
    } cases[] = {
        {"one control", [](DeviceReport* r) { r->axisX = 1; }, 1},
        {"three controls", [](DeviceReport* r) { r->axisY = 1; r->buttons1 = 5; r->pov[3] = 100; }, 3},
        {"every control, every line as long as it gets", SetLongestLines, 16},
    };
    LogLine("opens the log and the console");
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceReport zero = ReportFor(16);
        LogReportChanges(16, &zero);
        DeviceReport r = ReportFor(16);
        c.set(&r);
        int writesBefore = fake::CallCount("WriteFile");
        int consoleBefore = fake::ConsoleWrites();
        std::string text = LinesOf(16, r);
        EXPECT_EQ(fake::CallCount("WriteFile") - writesBefore, 2) << "writes to file and console";
        EXPECT_EQ(fake::ConsoleWrites() - consoleBefore, 1);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines + 1) << text;
    }
    std::string file = fake::ReadTextFile(fake::TempPath("feeder.log"));
    std::string console = fake::ConsoleText();
    ASSERT_GE(console.size(), file.size());
    EXPECT_EQ(console.substr(console.size() - file.size()), file) << "the console shows what the file holds";
}

// The fullest batch at the widest stamp: every line whole, stamped with the clock at the time it
// was formed, so the batch buffer holds the worst case without cutting anything.
TEST(LogReportChanges, FullestBatchAtTheWidestStampIsWrittenWhole) {
    UseTestLog();
    PovSwitchMask = 0;
    LogLine("opens the log");
    fake::AdvanceClock(0x80000000u);  // the stamp reads -2147483648, 11 characters
    DeviceReport r = ReportFor(16);
    SetLongestLines(&r);
    std::string before = fake::ReadTextFile(fake::TempPath("feeder.log"));
    LogReportChanges(16, &r);
    std::string added = fake::ReadTextFile(fake::TempPath("feeder.log")).substr(before.size());
    const char* const kLines[] = {
        "Joy 16: X = -49151", "Joy 16: Y = -49151", "Joy 16: Z = -49151", "Joy 16: R = -49151",
        "Joy 16: U = -49151", "Joy 16: V = -49151", "Joy 16: S = -49151", "Joy 16: T = -49151",
        "Joy 16: Btns  0-31 = xFFFFFFFF", "Joy 16: Btns 32-63 = xFFFFFFFF",
        "Joy 16: Btns 64-95 = xFFFFFFFF", "Joy 16: Btns 96-127 = xFFFFFFFF",
        "Joy 16: POV1 = -21474836.48", "Joy 16: POV2 = -21474836.48",
        "Joy 16: POV3 = -21474836.48", "Joy 16: POV4 = -21474836.48",
    };
    std::string expected;
    for (const char* line : kLines) expected += std::string("-2147483648: ") + line + "\r\n";
    EXPECT_EQ(added, expected + "\n");
}

// What the file did not take, the console must not show, and a batch goes or stays as a whole:
// a failed write loses the report's every line and its line feed, and nothing else.
TEST(LogReportChanges, ABatchTheFileRefusesIsDroppedWhole) {
    UseTestLog();
    PovSwitchMask = 0;
    DeviceReport a = ReportFor(5);
    a.axisX = 1;
    LogReportChanges(5, &a);
    std::string file = LoggedText();
    std::string console = fake::ConsoleText();
    DeviceReport lost = a;
    lost.axisX = 2;
    lost.axisY = 3;
    lost.buttons0 = 4;
    fake::FailCall("WriteFile", ERROR_ACCESS_DENIED);  // the next write is the file's
    LogReportChanges(5, &lost);
    EXPECT_EQ(LoggedText(), file) << "nothing of the refused batch in the file";
    EXPECT_EQ(fake::ConsoleText(), console) << "nor on the console";
    DeviceReport b = lost;
    b.axisX = 5;
    EXPECT_EQ(LinesOf(5, b), "Joy 5: X = 16379\r\n\n") << "the next report compares with the lost one";
    EXPECT_EQ(LoggedText(), "Joy 5: X = 16383\r\n\nJoy 5: X = 16379\r\n\n");
}

// The console handler's thread logs while the window thread writes batches: every batch arrives
// whole, its lines together and closed by its line feed, with the handler's lines only between
// batches, in the file and on the console alike.
TEST(LogReportChanges, HandlerLinesNeverLandInsideABatch) {
    UseTestLog();
    PovSwitchMask = 0;
    LogLine("start");
    constexpr int kReports = 200;
    std::thread handler([] {
        for (int i = 0; i < kReports; ++i) ConsoleControlHandler(CTRL_C_EVENT);
    });
    // Two reports in turn that differ in every control, so each gives a batch of 16 lines.
    DeviceReport longest = ReportFor(7);
    SetLongestLines(&longest);
    DeviceReport ones = ReportFor(7);
    ones.axisX = ones.axisY = ones.axisZ = ones.axisR = ones.axisU = ones.axisV = ones.axisS = ones.axisT = 1;
    ones.buttons0 = ones.buttons1 = ones.buttons2 = ones.buttons3 = 1;
    for (uint32_t& pov : ones.pov) pov = 1;
    for (int i = 0; i < kReports; ++i) LogReportChanges(7, i % 2 ? &ones : &longest);
    handler.join();

    std::string text = LoggedText();
    int handlerLines = 0, batches = 0, inBatch = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            ASSERT_EQ(inBatch, 16) << "a batch closed after " << inBatch << " lines, at byte " << at;
            ++batches;
            inBatch = 0;
            ++at;
            continue;
        }
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated line at byte " << at;
        std::string line = text.substr(at, end - at);
        if (line.rfind("Joy 7: ", 0) == 0) {
            ++inBatch;
        } else {
            ASSERT_EQ(inBatch, 0) << "[" << line << "] inside a batch, at byte " << at;
            if (line == "Console: CTRL+C received!") ++handlerLines;
            else ASSERT_EQ(line, "start");
        }
        at = end + 2;
    }
    EXPECT_EQ(batches, kReports);
    EXPECT_EQ(handlerLines, kReports);
    std::string file = fake::ReadTextFile(fake::TempPath("feeder.log"));
    EXPECT_EQ(fake::ConsoleText(), "Console Started ...\r\n\r\n" + file);
}

}  // namespace
