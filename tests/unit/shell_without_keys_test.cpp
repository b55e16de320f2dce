// Every [Options] key without effect: not written, written empty, or with a value the program
// does not take, it runs exactly as a file without [Options], step by step. One table of
// (key, value) rows; each row runs in the scenarios where its key would show, each run a child
// process (the program's state is file-scope variables only a fresh process resets). Its whole
// call journal, every report the driver got and the log must equal those of the run whose file
// has no [Options] at all, and that run must do what the program does without options.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_tray.h"
#include "fake_window.h"
#include "feeder/feeder.h"
#include "forked_run.h"
#include "log/log.h"
#include "log/log_line.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"

using namespace shelltest;

namespace {

// What a run does that would show a key in effect.
enum Scenario {
    kEndsMidRun,       // the simulator ends after a second: FollowSimulator, PollPeriod
    kMissingAtStart,   // no simulator at all: FollowSimulator, PollPeriod
    kTimedScript,      // a slow exchange, a save, a failing exchange and its box: TimingReport
    kTaskbarRestarts,  // Explorer restarts, the icon's place is clicked: TrayIcon
    kScenarioCount,
};
const char* const kScenarioNames[kScenarioCount] = {"SimulatorEndsMidRun", "NoSimulatorAtStart", "TimedScript",
                                                    "TaskbarRestarts"};

// The scenarios where key |name| shows; a key of none of them (a new one) runs in every one.
unsigned ScenariosOf(const char* name) {
    const struct {
        SettingKey key;
        unsigned scenarios;
    } kShownIn[] = {
        {kSettingFollowSimulator, 1u << kEndsMidRun | 1u << kMissingAtStart},
        {kSettingPollPeriod, 1u << kEndsMidRun | 1u << kMissingAtStart},
        {kSettingTimingReport, 1u << kTimedScript},
        {kSettingTrayIcon, 1u << kTaskbarRestarts},
    };
    for (const auto& s : kShownIn) {
        if (name != nullptr && strcasecmp(name, SettingKeys[s.key].name) == 0) return s.scenarios;
    }
    return (1u << kScenarioCount) - 1;
}

// A row: [Options] with key = value, and a second key where the two go together; no key at all:
// the section alone.
struct KeyValue {
    const char* key;
    const char* value;
    const char* key2 = nullptr;
    const char* value2 = nullptr;
};
const KeyValue kRows[] = {
    {nullptr, nullptr},  // the section, empty
    {"FollowSimulator", "", "PollPeriod", ""},
    {"FollowSimulator", "No", "PollPeriod", "50"},
    {"FollowSimulator", "Y", "PollPeriod", "fast"},
    {"followsimulator", "true", "pollperiod", "50 ms"},
    {"TimingReport", ""},
    {"TimingReport", "0"},
    {"TimingReport", " +0 "},
    {"TimingReport", "9"},
    {"TimingReport", "3601"},
    {"TimingReport", "-10"},
    {"TimingReport", "10s"},
    {"TimingReport", "ten"},
    {"TimingReport", "99999999999999999999"},
    {"TrayIcon", "No"},
    {"TrayIcon", ""},
    {"TrayIcon", "True"},
    {"trayicon", "1"},
    {"TrayIcon", "Y"},
};

std::string OptionsOf(const KeyValue& row) {
    std::string text = "[Options]\n";
    if (row.key != nullptr) text += std::string(row.key) + "=" + row.value + "\n";
    if (row.key2 != nullptr) text += std::string(row.key2) + "=" + row.value2 + "\n";
    return text;
}

std::string NameOf(const KeyValue& row) {
    return row.key == nullptr ? std::string("[Options] alone") : OptionsOf(row).substr(10);
}

void EndSimulatorForGood() { SimulatorUp(false); }
void RightClickWhereTheIconWouldBe() {
    fake::ClickTrayIcon(OwnWindow, kTrayIconId, WM_RBUTTONUP);
    PostMessageA(OwnWindow, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONUP);
}

// Runs |scenario| in this (child) process with |options| after the devices and returns everything
// it did, paths made neutral; the checks of the behaviour without options that failed go to
// |findings|.
std::string RunScenario(Scenario scenario, const std::string& options, int index, forkedtest::Findings* findings) {
    std::string below = "variant-" + std::to_string(scenario) + "-" + std::to_string(index);
    std::string folder = fake::TempPath(below);
    std::string base = PlaceProgram((std::string(kTwoDevices) + options).c_str(), below);
    uint32_t start = fake::Now();
    if (scenario == kEndsMidRun || scenario == kMissingAtStart) {
        SimulatorUp(scenario == kEndsMidRun);
        fake::SetHost(SimulatorHost);
        fake::SetDispatchHook(RunDueActions);
        SetValues(1000, 0x5A5A);
        if (scenario == kEndsMidRun) g_actions.push_back(Action{start + 1000, EndSimulatorForGood, false});
        fake::PostAt(start + 8000, WM_CLOSE);
    } else if (scenario == kTimedScript) {
        g_scriptIniPath = base + ".ini";
        g_scriptOptions = options;
        SetUpScript(start, {{11990, SlowNextExchange}, {14500, WriteIniAgain}, {21990, FailNextExchange}});
        fake::PostAt(start + 25000, WM_CLOSE);
    } else {
        fake::SetSimulatorWindowPresent(true);
        fake::SetHost(fake::AnswerBlocks);
        fake::RunAt(start + 1000, fake::RestartTaskbar);
        fake::RunAt(start + 1500, RightClickWhereTheIconWouldBe);
        fake::PostAt(start + 3000, WM_CLOSE);
    }
    int exitCode = RunWinMain();

    std::string out = RecordRun(exitCode, folder, base);
    std::string log = fake::ReadTextFile(base + ".log");
    findings->Check(exitCode == 0, "exit code " + std::to_string(exitCode));
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    if (scenario == kEndsMidRun || scenario == kMissingAtStart) {
        findings->Check(fake::CountCalls("IsWindow(") == 0, "IsWindow was called");
        findings->Check(fake::CountCalls("time") == 0, "the timer resolution was touched");
        findings->Check(fake::CallsStartingWith("SetTimer(1010,") == std::vector<std::string>{"SetTimer(1010,50)"},
                        "the poll timer was not set once with 50 ms");
        findings->Check(CycleSpacing == 25, "cycle spacing " + std::to_string(CycleSpacing));
        findings->Check(
            Occurrences(log, "simulator") + Occurrences(log, "Simulator") + Occurrences(log, "PollPeriod") == 0,
            "a new line in the log");
    }
    if (scenario == kMissingAtStart) {
        findings->Check(boxes.size() == 1 &&
                            boxes[0].find(",Error: Not able to find FS: please run it first,") != std::string::npos,
                        "not the one box of a missing simulator");
        findings->Check(fake::DriverCallCount("UpdateVJD") == 0, "a device was fed");
        findings->Check(fake::CountCalls("PostQuitMessage(0)") == 1, "the program did not end by itself");
    } else if (scenario == kEndsMidRun) {
        // Each exchange after the end: ten sends, ten pauses of 200 ms, the box; 7 s hold three.
        bool allSendFailures = !boxes.empty();
        for (const std::string& b : boxes) {
            allSendFailures = allSendFailures &&
                              b.find(",Error 1400 reported: failed to send message to KAVORN,") != std::string::npos;
        }
        findings->Check(allSendFailures, "not the send-failure boxes of today (" + std::to_string(boxes.size()) + ")");
        findings->Check(boxes.size() >= 2, "fewer than two boxes in 7 s without the simulator");
        findings->Check(
            fake::SleepCount() == 10 * (int)boxes.size(),
            "pauses " + std::to_string(fake::SleepCount()) + " for " + std::to_string(boxes.size()) + " boxes");
        findings->Check(fake::SleptMilliseconds() == 200u * (uint64_t)fake::SleepCount(), "a pause other than 200 ms");
    } else if (scenario == kTimedScript) {
        findings->Check(log.find(kTimingLead) == std::string::npos, "a timing line in the log");
        findings->Check(boxes.size() == 1, "not the one box of the script");
    } else {
        // With no icon asked for, none of the taskbar's restart, the click and the icon's own
        // callback message may reach the notification area, a menu, the shell or COM.
        for (const char* call : {"Shell_NotifyIconA", "LoadIconMetric", "DestroyIcon", "CreatePopupMenu",
                                 "TrackPopupMenu", "CreateProcessA", "CreateJobObjectA"}) {
            findings->Check(fake::CallCount(call) == 0, std::string(call) + " was called");
        }
        for (const char* entry : {"RegisterWindowMessageA(TaskbarCreated", "ChangeWindowMessageFilterEx(",
                                  "ShellExecuteA(", "CoInitializeEx(", "SetForegroundWindow(",
                                  "GetModuleHandleA((null))"}) {
            findings->Check(fake::CountCalls(entry) == 0, std::string(entry) + "... was called");
        }
    }
    return out;
}

forkedtest::ForkedRun RunForked(Scenario scenario, const std::string& options, int index) {
    return forkedtest::RunForked(
        [&](forkedtest::Findings* findings) { return RunScenario(scenario, options, index, findings); });
}

class WithoutOptionKeys : public ::testing::TestWithParam<Scenario> {};

TEST_P(WithoutOptionKeys, EveryRunIsTheRunWithoutTheSectionStepByStep) {
    Scenario scenario = GetParam();
    forkedtest::ForkedRun baseline = RunForked(scenario, "", 0);
    for (const std::string& problem : baseline.problems) ADD_FAILURE() << "[no section] " << problem;
    // The baseline did what the scenario is for.
    if (scenario == kEndsMidRun || scenario == kMissingAtStart) {
        EXPECT_GT(Occurrences(baseline.text, "\n"), 30) << "the run did next to nothing";
    } else if (scenario == kTimedScript) {
        EXPECT_NE(baseline.text.find("Error: IPC message failure"), std::string::npos) << "the script's box never came";
    } else {
        EXPECT_GT(Occurrences(baseline.text, "UpdateVJD("), 50) << "the run did next to nothing";
        EXPECT_EQ(Occurrences(baseline.text, "taskbar restarted"), 1) << "Explorer never restarted";
    }
    int runs = 0;
    for (int i = 0; i < (int)(sizeof kRows / sizeof kRows[0]); ++i) {
        const KeyValue& row = kRows[i];
        unsigned scenarios = ScenariosOf(row.key);
        if (row.key2 != nullptr) scenarios |= ScenariosOf(row.key2);
        if (!((scenarios >> scenario) & 1u)) continue;
        ++runs;
        forkedtest::ForkedRun run = RunForked(scenario, OptionsOf(row), i + 1);
        for (const std::string& problem : run.problems) ADD_FAILURE() << "[" << NameOf(row) << "] " << problem;
        EXPECT_TRUE(run.text == baseline.text) << "[" << NameOf(row) << "] parts from the run without [Options] at "
                                               << FirstDifference(run.text, baseline.text);
    }
    EXPECT_GE(runs, 5) << "rows of too few keys run here";
}

INSTANTIATE_TEST_SUITE_P(Scenario, WithoutOptionKeys,
                         ::testing::Values(kEndsMidRun, kMissingAtStart, kTimedScript, kTaskbarRestarts),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(kScenarioNames[info.param]);
                         });

}  // namespace
