// [Options] TimingReport in the running program: the hooks where the shell, the link, the cycle
// and the error reports tell the report what happened, checked through the lines a whole run on
// the virtual clock writes (every figure worked out by hand from the run's script); a changed
// period and a removed key. A file without the key, or with a value the program does not take:
// shell_without_keys_test.cpp.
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

std::string g_iniPath;
void WritePeriod20() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\nTimingReport=20\n"); }
void WriteWithoutKey() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\n"); }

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
    g_scriptOptions = "[Options]\nTimingReport=10\n";
    Write(std::string(kTwoDevices) + g_scriptOptions);
    g_iniPath = base_ + ".ini";
    g_scriptIniPath = g_iniPath;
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

}  // namespace
