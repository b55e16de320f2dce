// [Options] TimingReport in the running program: the hooks where the shell, the link, the cycle
// and the error reports tell the report what happened, checked through the lines a whole run on
// the virtual clock writes (every figure worked out by hand from the run's script); a changed
// period and a removed key. And the proof that a file without the key, or with a value the
// program does not take, runs exactly as a file without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_window.h"
#include "forked_run.h"
#include "log/log.h"
#include "log/log_line.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"
#include "simlink/simlink.h"

using namespace shelltest;

namespace {

// --- the run's script: a simulator whose exchanges take 0.7 ms, a driver whose calls take
// 0.1 ms, loads whose profile reads take 50 us each, boxes that stay up 300 ms ---

int g_slowExchanges;   // exchanges still to take 120 ms more
int g_failingAnswers;  // answers still to be 0
LRESULT TimedHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    fake::AdvanceClockMicroseconds(700);
    if (g_failingAnswers > 0) {
        --g_failingAnswers;
        *answer = 0;
        return 1;
    }
    if (g_slowExchanges > 0) {
        --g_slowExchanges;
        fake::AdvanceClock(120);
    }
    return fake::AnswerBlocks(view, timeout, answer);
}
void TimedDriver(const char* function, uint32_t) {
    if (strcmp(function, "UpdateVJD") == 0 || strcmp(function, "ResetVJD") == 0) {
        fake::AdvanceClockMicroseconds(100);
    }
}
// Only a load's reads take time: the log's own reads (LogConsole, the console's place) come while
// no load runs, and the busy flag is set exactly around a load (or a box, which reads nothing).
void TimedProfileRead() {
    if (BusyFlag) fake::AdvanceClockMicroseconds(50);
}
void BoxUpFor300() { fake::PumpFor(300); }

void SlowNextExchange() { g_slowExchanges = 1; }
void FailNextExchange() { g_failingAnswers = kLinkSendAttempts; }

std::string g_iniPath;
std::string g_options;  // what follows the devices in the file the script writes
void WriteIniAgain() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + g_options); }
void WritePeriod20() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\nTimingReport=20\n"); }
void WriteWithoutKey() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\n"); }


// Starts the script's hooks; the actions at |start| plus their times.
void SetUpScript(uint32_t start, const std::vector<std::pair<uint32_t, void (*)()>>& actions) {
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(TimedHost);
    fake::SetDriverHook(TimedDriver);
    fake::SetProfileReadHook(TimedProfileRead);
    fake::SetMessageBoxHook(BoxUpFor300);
    fake::SetDispatchHook(RunDueActions);
    for (const auto& a : actions) g_actions.push_back(Action{start + a.first, a.second, false});
}

// The log's timing lines, stamp and text.
struct StampedText {
    int stamp;
    std::string text;
};
std::vector<StampedText> TimingLines(const std::string& log) {
    std::vector<StampedText> lines;
    const std::string lead = std::string(": ") + kTimingLead;
    for (size_t at = 0; (at = log.find(lead, at)) != std::string::npos; ++at) {
        size_t begin = log.rfind('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        size_t end = log.find("\r\n", at);
        lines.push_back(StampedText{atoi(log.substr(begin, at - begin).c_str()), log.substr(at + 2, end - at - 2)});
    }
    return lines;
}

std::string FormatFigures(const TimingFigures& f) {
    char text[kLogTextSize];
    FormatTimingText(text, sizeof text, f);
    return text;
}

// --- a run with the report on ---

class TimedRun : public ProgramTest {};

// The poll timer ticks every 50 ms from the window's creation at C (the report's start), the
// reload timer every second. Each cycle: a 0.7 ms exchange, 0.2 ms of driver calls (two devices,
// 0.4 ms with their first resets).
//   Window 1, C to the tick at C+10000: ticks and cycles at C+50..C+9950.
//   Window 2, to C+20020: the exchange of the tick at C+12000 takes 120.7 ms; the next tick comes
//     late at C+12120.9 (gap 121), the one after at C+12170 (gap 49.1) and every 50 ms from there.
//     The file written at C+14500 is loaded at the reload tick of C+15121: 275 reads, 13.75 ms.
//   Window 3, to C+30027: the exchange of the tick at C+22020 is answered 0 ten times (ten pauses
//     of 200 ms), then its box is up 300 ms from C+24027, with 7 busy ticks in it (the first 2007
//     ms after the tick before: late); the exchange counts 2007.0 ms, the next cycle at C+24377
//     comes 2357 ms after the last. The line comes at the first tick 10 s after C+20020.
//   The file written at C+32500 sets 20 s: loaded at C+33027.9, it starts a window of 20 s at
//     C+33041.65; its line comes at C+53077, over the 400 ticks since. The key removed at C+55000
//     stops the lines; the run ends at C+80000.
TEST_F(TimedRun, EachLineHoldsTheFiguresOfItsWindow) {
    g_options = "[Options]\nTimingReport=10\n";
    Write(std::string(kTwoDevices) + g_options);
    g_iniPath = base_ + ".ini";
    SetUpScript(start_, {{11990, SlowNextExchange},
                         {14500, WriteIniAgain},
                         {21990, FailNextExchange},
                         {32500, WritePeriod20},
                         {55000, WriteWithoutKey}});
    fake::PostAt(start_ + 80000, WM_CLOSE);
    EXPECT_EQ(RunWinMain(), 0);

    std::string log = Log();
    std::vector<StampedText> lines = TimingLines(log);
    const struct {
        int stamp;
        TimingFigures figures;
    } expected[] = {
        {10000, {10, 199, 199, 0, 50, 50, 50, 7, 7, 2, 4, 0, 0, 0}},
        {20020, {10, 199, 199, 1, 50, 50, 121, 7, 1207, 2, 2, 1, 14, 0}},
        {30027, {10, 161, 154, 1, 50, 50, 2357, 7, 20070, 2, 2, 0, 0, 300}},
        {53077, {20, 400, 400, 0, 50, 50, 50, 7, 7, 2, 2, 0, 0, 0}},
    };
    ASSERT_EQ(lines.size(), sizeof expected / sizeof expected[0]) << log;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(lines[i].text, FormatFigures(expected[i].figures));
        EXPECT_EQ(lines[i].stamp, expected[i].stamp);
    }
    EXPECT_EQ(fake::CallsStartingWith("MessageBoxA(").size(), 1u) << "the one box of the script";
}

// --- without the key, or with a value the program does not take: the run without it ---
//
// The same script, the report's key written as each variant, each run in a child process of its
// own; its whole call journal, every report the driver got and the log must equal those of the run
// whose file has no [Options] at all, and hold no timing line.

struct Variant {
    const char* name;
    const char* options;
};
const Variant kVariants[] = {
    {"no section", ""},
    {"empty", "[Options]\nTimingReport=\n"},
    {"zero", "[Options]\nTimingReport=0\n"},
    {"plus zero", "[Options]\nTimingReport= +0 \n"},
    {"9", "[Options]\nTimingReport=9\n"},
    {"3601", "[Options]\nTimingReport=3601\n"},
    {"negative", "[Options]\nTimingReport=-10\n"},
    {"a unit", "[Options]\nTimingReport=10s\n"},
    {"a word", "[Options]\nTimingReport=ten\n"},
    {"huge", "[Options]\nTimingReport=99999999999999999999\n"},
};

std::string RunVariant(const Variant& v, int index, forkedtest::Findings* findings) {
    std::string below = "variant-" + std::to_string(index);
    std::string folder = fake::TempPath(below);
    std::string base = PlaceProgram((std::string(kTwoDevices) + v.options).c_str(), below);
    g_iniPath = base + ".ini";
    g_options = v.options;
    uint32_t start = fake::Now();
    SetUpScript(start, {{11990, SlowNextExchange}, {14500, WriteIniAgain}, {21990, FailNextExchange}});
    fake::PostAt(start + 25000, WM_CLOSE);
    int exitCode = RunWinMain();

    std::string out = RecordRun(exitCode, folder, base);
    std::string log = fake::ReadTextFile(base + ".log");
    findings->Check(exitCode == 0, "exit code " + std::to_string(exitCode));
    findings->Check(log.find(kTimingLead) == std::string::npos, "a timing line in the log");
    findings->Check(fake::CallsStartingWith("MessageBoxA(").size() == 1, "not the one box of the script");
    return out;
}

TEST(TimingReportKey, WithoutAValidPeriodTheRunIsTheRunWithoutTheKey) {
    auto run = [](int i) {
        return forkedtest::RunForked(
            [i](forkedtest::Findings* findings) { return RunVariant(kVariants[i], i, findings); });
    };
    forkedtest::ForkedRun baseline = run(0);
    for (const std::string& problem : baseline.problems) ADD_FAILURE() << "[" << kVariants[0].name << "] " << problem;
    EXPECT_NE(baseline.text.find("Error: IPC message failure"), std::string::npos) << "the script's box never came";
    for (int i = 1; i < (int)(sizeof kVariants / sizeof kVariants[0]); ++i) {
        forkedtest::ForkedRun other = run(i);
        for (const std::string& problem : other.problems) ADD_FAILURE() << "[" << kVariants[i].name << "] " << problem;
        EXPECT_TRUE(other.text == baseline.text)
            << "[" << kVariants[i].name << "] parts from the run without the key at "
            << FirstDifference(other.text, baseline.text);
    }
}

}  // namespace
