// The log's writer against the chart's reader: the program's own writers (the change log, LogLine,
// ReportError, the banners) write every form of line into a real log file, and the reader must
// take each line back as exactly the event that was written, in order. The expected events are
// worked out here from the values handed to the writers, not from either side's code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_process.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_line.h"
#include "log_support.h"
#include "plot/plot.h"

namespace {

// One event as a string, so that a difference shows actual against expected in full.
std::string Describe(const LogEvent& e) {
    char text[400];
    switch (e.kind) {
    case kLineBanner:
        snprintf(text, sizeof text, "banner %s", e.opened ? "opened" : "closed");
        break;
    case kLineBatchEnd:
        snprintf(text, sizeof text, "batch end");
        break;
    case kLineChange:
        snprintf(text, sizeof text, "@%u change device %d control %d hat %d value %d", (unsigned)e.stamp,
                 e.device, e.control, e.control >= kFirstHat ? (int)e.hat : -1, (int)e.value);
        break;
    case kLineError:
        snprintf(text, sizeof text, "@%u error %d [%.*s]%s", (unsigned)e.stamp, e.errorCode, (int)e.textLength,
                 e.text, e.continues ? " continues" : "");
        break;
    case kLineMessage:
        snprintf(text, sizeof text, "@%u message [%.*s]%s", (unsigned)e.stamp, (int)e.textLength, e.text,
                 e.continues ? " continues" : "");
        break;
    case kLineContinuation:
        snprintf(text, sizeof text, "continuation [%.*s]", (int)e.textLength, e.text);
        break;
    default:
        snprintf(text, sizeof text, "kind %d: %s", (int)e.kind, e.why != nullptr ? e.why : "");
        break;
    }
    return text;
}

struct Expected {
    std::vector<std::string> events;
    uint32_t origin = 0;  // the tick of the clock's first reading: stamps count from it

    uint32_t Stamp() const { return fake::Now() - origin; }
    void Change(int device, int control, HatReading hat, int32_t value) {
        LogEvent e = {};
        e.kind = kLineChange;
        e.stamp = Stamp();
        e.device = device;
        e.control = control;
        e.hat = hat;
        e.value = value;
        events.push_back(Describe(e));
    }
};

// One report to one device and the events its lines must read back as.
struct Step {
    const char* what;
    int device;
    void (*set)(DeviceReport*);
    std::vector<LogEvent> lines;  // device, control, hat and value of each change line, in order
};

LogEvent Line(int control, int32_t value, HatReading hat = kHatOff) {
    LogEvent e = {};
    e.control = control;
    e.value = value;
    e.hat = hat;
    return e;
}

// Device 7's hats are 4-way switches; every other device's are continuous.
constexpr int kSwitchDevice = 7;

const Step kSteps[] = {
    {"axes at the centre, the ends of the range and the ends of the 16 bits", 1,
     [](DeviceReport* r) {
         r->axisX = 16384;
         r->axisY = 1;
         r->axisZ = 32768;
         r->axisR = 0xFFFF;
         r->axisU = 0x10000;  // low 16 bits 0: the largest value the line can show
         r->axisV = 16385;
         r->axisS = 2;
         r->axisT = 32767;
     },
     {Line(0, 0), Line(1, 16383), Line(2, -16384), Line(3, -49151), Line(4, 16384), Line(5, -1),
      Line(6, 16382), Line(7, -16383)}},
    {"one axis moving back", 1, [](DeviceReport* r) { r->axisY = 16384; }, {Line(1, 0)}},
    {"every button group, the lowest, highest and all bits", 2,
     [](DeviceReport* r) {
         r->buttons0 = 1;
         r->buttons1 = 0x80000000u;
         r->buttons2 = 0xFFFFFFFFu;
         r->buttons3 = 0x0123ABCDu;
     },
     {Line(8, 1), Line(9, (int32_t)0x80000000u), Line(10, -1), Line(11, 0x0123ABCD)}},
    {"continuous hats: centred, the ends of the circle", 3,
     [](DeviceReport* r) {
         r->pov[0] = kHatCentred;
         r->pov[1] = 1;
         r->pov[2] = 35999;
         r->pov[3] = 18000;
     },
     {Line(12, -1, kHatOff), Line(13, 1, kHatDegrees), Line(14, 35999, kHatDegrees),
      Line(15, 18000, kHatDegrees)}},
    {"continuous hats: zero and the values a 4-byte read can give beyond the circle", 3,
     [](DeviceReport* r) {
         r->pov[0] = 0;
         r->pov[1] = 0xFFFFFFFFu;  // -0.01
         r->pov[2] = 0x80000000u;
         r->pov[3] = 0x7FFFFFFFu;
     },
     {Line(12, 0, kHatDegrees), Line(13, -1, kHatDegrees), Line(14, INT32_MIN, kHatDegrees),
      Line(15, INT32_MAX, kHatDegrees)}},
    {"4-way hats: all centred", kSwitchDevice, [](DeviceReport* r) { r->pov[0] = 0xFFFF; },
     {Line(12, -1), Line(13, -1), Line(14, -1), Line(15, -1)}},
    {"4-way hats: each compass point", kSwitchDevice, [](DeviceReport* r) { r->pov[0] = 0x3210; },
     {Line(12, 0, kHatCompass), Line(13, 1, kHatCompass), Line(14, 2, kHatCompass), Line(15, 3, kHatCompass)}},
    {"the last device", 16, [](DeviceReport* r) { r->axisX = 100; }, {Line(0, 16284)}},
};

// Splits a log into its lines, each with its line feed (the last without, if it has none).
std::vector<std::string> SplitLines(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
        size_t feed = log.find('\n', at);
        size_t end = feed == std::string::npos ? log.size() : feed + 1;
        lines.push_back(log.substr(at, end - at));
        at = end;
    }
    return lines;
}

TEST(LogRoundTrip, EveryFormTheWriterMakesReadsBackExactly) {
    logtest::StartRun(nullptr);
    PovSwitchMask = (uint16_t)(1u << (kSwitchDevice - 1));
    Expected expected;
    expected.origin = fake::Now();
    expected.events.push_back("banner opened");

    DeviceReport reports[kDeviceCount + 1] = {};
    uint32_t pause = 50;
    for (const Step& step : kSteps) {
        DeviceReport* r = &reports[step.device];
        r->device = (uint8_t)step.device;
        step.set(r);
        LogReportChanges(step.device, r);
        for (const LogEvent& line : step.lines) {
            HatReading hat = line.control >= kFirstHat ? line.hat : kHatOff;
            expected.Change(step.device, line.control, hat, line.value);
        }
        expected.events.push_back("batch end");
        fake::AdvanceClock(pause);
        pause = pause * 7 + 3;  // stamps of every width
    }

    // Messages, one holding a line feed of its own, and both forms of error report.
    char text[200];
    LogLine("vJoy device 1 is free");
    snprintf(text, sizeof text, "@%u message [vJoy device 1 is free]", (unsigned)expected.Stamp());
    expected.events.push_back(text);
    LogLine("vJoy device 3 is not installed or disabled\nCannot continue");
    snprintf(text, sizeof text, "@%u message [vJoy device 3 is not installed or disabled] continues",
             (unsigned)expected.Stamp());
    expected.events.push_back(text);
    expected.events.push_back("continuation [Cannot continue]");
    ReportError(5, "failed to send message to KAVORN");
    snprintf(text, sizeof text, "@%u error 5 [failed to send message to KAVORN]", (unsigned)expected.Stamp());
    expected.events.push_back(text);
    // Past 2^31 ms the stamp prints negative; the reader takes it back modulo 2^32.
    fake::AdvanceClock(0x80000000u);
    ReportError(0, "Not able to find FS: please run it first");
    snprintf(text, sizeof text, "@%u error 0 [Not able to find FS: please run it first]",
             (unsigned)expected.Stamp());
    expected.events.push_back(text);
    ReportError(-7, "negative");
    snprintf(text, sizeof text, "@%u error -7 [negative]", (unsigned)expected.Stamp());
    expected.events.push_back(text);
    CloseLogFile();
    expected.events.push_back("banner closed");

    std::string log = fake::ReadTextFile(logtest::LogPath());
    std::vector<std::string> lines = SplitLines(log);
    std::vector<std::string> actual;
    for (const std::string& line : lines) {
        LogEvent e;
        LogLineKind kind = ParseLogLine(line.data(), line.size(), &e);
        actual.push_back(Describe(e));
        if (kind != kLineChange) continue;
        // The event holds all there is in its line: written again, it gives the very same bytes.
        ChangeForm form = e.control < kFirstButtonGroup ? kFormAxis
                          : e.control < kFirstHat       ? kFormButtons
                          : e.hat == kHatOff            ? kFormHatOff
                          : e.hat == kHatCompass        ? kFormHatCompass
                                                        : kFormHatDegrees;
        char change[128], again[200];
        FormatChangeText(change, sizeof change, e.device, e.control, form, e.value);
        FormatStampedText(again, sizeof again, (int32_t)e.stamp, change);
        EXPECT_EQ(std::string(again), line);
    }
    ASSERT_EQ(actual.size(), expected.events.size()) << log;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], expected.events[i]) << "line " << i + 1 << ": " << lines[i];
    }
}

// The driver's findings, as the acquisition writes them, are messages to the reader: each comes
// back whole, and the chart keeps it as a message mark with its text.
TEST(LogRoundTrip, TheDriversFindingsReadBackAsMessageMarks) {
    logtest::StartRun("[Joystick1]\r\nZ=0BC2,2\r\nBtns2=3304,4\r\nPOV3=0BE0,4\r\n[Joystick2]\r\nX=0BC0,2\r\n");
    UseDriverTable(fake::DriverFunctions());
    fake::SetDeviceAxes(1, 0x01);  // X alone
    fake::SetDeviceButtons(1, 40);
    fake::SetDeviceHats(1, 2, 4);
    fake::SetDriverVersions(0x0216, 0x0219);
    fake::SetDeviceStatus(2, 2);
    fake::SetDeviceOwner(2, 4242);
    fake::SetProcess(4242, "C:\\Games\\OtherFeeder.exe");
    AcquisitionPass();
    CloseLogFile();

    const std::vector<std::string> expected = {
        "vJoyInterface.dll is version 0x0216, the driver 0x0219: use the vJoyInterface.dll installed with the driver",
        "vJoy device 1 is free",
        "vJoy device 1 lacks axis Z; it has X",
        "vJoy device 1 lacks buttons 41 to 64 of those Btns2 feeds (33 to 64); it has 40 buttons",
        "vJoy device 1 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats but 4 4-way hats "
        "(POVswitch=Yes feeds them)",
        "vJoy device 2 is already owned by another feeder\nCannot continue",
        "vJoy device 2 is held by process 4242 (OtherFeeder.exe)",
    };
    std::string log = fake::ReadTextFile(logtest::LogPath());
    PlotRun run = {};
    ReadLog(log.data(), log.size(), "Quillmere.log", &run, nullptr);
    std::vector<std::string> marks;
    for (const PlotMark& m : run.marks) marks.push_back((m.error ? "error: " : "") + m.text);
    EXPECT_EQ(marks, expected) << log;
    EXPECT_EQ(run.skipped, 0u) << log;
}

// The timing report reads back figure for figure at its edges (zero, tenths carried into the
// whole milliseconds, the largest 32-bit values), and nothing but the writer's very bytes is taken
// for one.
TEST(LogRoundTrip, TheTimingReportReadsBackFigureForFigure) {
    const TimingFigures cases[] = {
        {10, 200, 199, 1, 50, 63, 95, 3, 41, 1, 6, 1, 12, 0},
        {3600, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {10, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u,
         4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u},
    };
    for (const TimingFigures& f : cases) {
        char text[512];
        int length = FormatTimingText(text, sizeof text, f);
        ASSERT_GT(length, 0);
        TimingFigures back = {};
        ASSERT_TRUE(ParseTimingText(text, (size_t)length, &back)) << text;
        EXPECT_EQ(memcmp(&back, &f, sizeof f), 0) << text;
    }
    char text[512];
    int length = FormatTimingText(text, sizeof text, cases[0]);
    EXPECT_STREQ(text,
                 "Timing 10 s: ticks 200, cycles 199, late 1; gap median 50 ms, p99 63 ms, largest 95 ms; exchange "
                 "median 0.3 ms, largest 4.1 ms; driver median 0.1 ms, largest 0.6 ms; reloads 1, longest 12 ms; "
                 "boxes held the feed 0 ms");
    std::string good(text, (size_t)length);
    const std::string notReports[] = {
        good + " ",                                                   // something after
        good.substr(0, good.size() - 1),                              // cut short
        std::string("timing") + good.substr(6),                       // another case
        std::string(good).replace(good.find("0.3"), 3, "0.30"),       // another spelling of a tenth
        std::string(good).replace(good.find("ticks 200"), 9, "ticks 0200"),
    };
    TimingFigures back = {};
    for (const std::string& t : notReports) EXPECT_FALSE(ParseTimingText(t.data(), t.size(), &back)) << t;
}

}  // namespace
