// Fault sweeps: make call N of an operation fail, for N = 1, 2, 3, ... until a run in which the
// Nth call is never reached, and check each run: no crash, the failure reported the way the
// program reports that call's failure (a box and a log line, a beep and an exit code, or
// nothing at all where the program carries on without it), and nothing left held at the end.
// Three operations are swept: start-up through the first exchange, opening the link, and the
// shutdown that a close runs. Start-up and shutdown are swept twice: with a configuration without
// [Options], and with every key of [Options] on (the tray icon, whose menu starts a check that is
// still running at the close, the timing report, following the simulator, a short poll period).
//
// One process per N: the program's state is file-scope variables that only a fresh process
// resets, and one CTest case per N would mean hundreds of cases whose count changes whenever
// start-up makes one call more. So each run is a fork of this test's process, taken before the
// program has run at all; the child runs, checks, and writes what it found to a pipe, and the
// parent turns that into failures naming N and the call that failed. A child that crashes or
// hangs is seen in its exit status (the sanitizers' report goes to the shared stderr).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_faults.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_menu.h"
#include "fake_shell.h"
#include "fake_tray.h"
#include "fake_journal.h"
#include "fake_window.h"
#include "forked_run.h"
#include "log/log.h"
#include "nothing_held.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"
#include "simlink/simlink.h"

using forkedtest::Findings;
using namespace shelltest;

namespace {

const DWORD kInjectedCode = ERROR_ACCESS_DENIED;
// Start-up makes a few hundred calls (most of them the configuration's key reads), more than one
// test case should fork within its time-out on a busy machine: its sweep is cut into ranges of
// N, one test case each. The last range must see the run that never reaches its Nth call.
const int kRangeSize = 100;
const int kStartUpRanges = 6;

// How the program answers the failure of one call: the box (and log line) it shows, the beep
// it gives and the exit code. A call not listed is one the program carries on without, silently.
struct Reaction {
    const char* call;
    const char* box;   // null: no box
    const char* beep;  // null: no beep
    int exitCode;
};

const Reaction kReactions[] = {
    {"RegisterClassA", nullptr, "MessageBeep(0x30)", 1},
    {"CreateWindowExA", nullptr, "MessageBeep(0x40)", 2},
    {"FindWindowExA", "Error: Not able to find FS: please run it first", nullptr, 0},
    {"GlobalAddAtomA", "Error 5 reported: Can't create atom for mapped filename", nullptr, 0},
    {"CreateFileMappingA", "Error 5 reported: Can't create file mapping", nullptr, 0},
    {"MapViewOfFile", "Error 5 reported: Can't get a view of the mapped file", nullptr, 0},
    // A failed wait for a message ends the program as a close does, silently.
};

Reaction ReactionTo(const std::string& call) {
    for (const Reaction& r : kReactions) {
        if (call == r.call) return r;
    }
    return Reaction{"", nullptr, nullptr, 0};
}

// The configuration with every key of [Options] on: the icon, a timing report every 10 s,
// following the simulator, a poll period short enough to raise the timer's resolution.
const char kEveryOption[] =
    "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Joystick3]\nBtns1=3010,4\n"
    "[Options]\nTrayIcon=Yes\nTimingReport=10\nFollowSimulator=Yes\nPollPeriod=20\n";
bool g_everyOption;  // this run's configuration is kEveryOption

// What the program answers in the menu's command, the check's start, for the failure of a call:
// a box and its line, or nothing (it runs the check without a job of its own, or shows no menu).
Reaction MenuReactionTo(const std::string& call) {
    if (call == "CreateFileA") return Reaction{call.c_str(), "Could not write <report>: error 5", nullptr, 0};
    for (const char* run : {"InitializeProcThreadAttributeList", "UpdateProcThreadAttribute", "CreateProcessA",
                            "ResumeThread"}) {
        if (call == run) return Reaction{run, "Could not run <checker>: error 5", nullptr, 0};
    }
    return Reaction{"", nullptr, nullptr, 0};
}

// Lays out a fresh folder with the program and its configuration, and works in it: a failed
// module-path read makes the program use ".ini" and ".log" in the working folder. With every
// option on, the checker lies beside the program.
void PrepareFolder(const char* phase, int n) {
    std::string below = std::string("run-") + phase + (g_everyOption ? "-options-" : "-") + std::to_string(n);
    std::string base = PlaceProgram(g_everyOption ? kEveryOption : kTwoDevices, below);
    if (g_everyOption) fake::WriteTextFile(fake::TempPath(below + "/quillmere-check.exe"), "MZ");
    if (chdir(fake::TempPath(below).c_str()) != 0) abort();
    snprintf(BaseName, sizeof BaseName, "%s", base.c_str());
    BaseNameLength = (int32_t)base.size();
    snprintf(IniPath, sizeof IniPath, "%s", (base + ".ini").c_str());
}

std::string LogText() { return fake::ReadTextFile(std::string(BaseName) + ".log"); }

// Checks that the failure was answered as the reaction table says: its box and log line
// exactly once and no other box, its beep, its exit code.
void CheckReaction(const Reaction& expected, int exitCode, Findings* report) {
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    if (expected.box == nullptr) {
        report->Check(boxes.empty(), "expected no box, saw " + (boxes.empty() ? "" : boxes[0]));
    } else {
        std::string box = expected.box;
        std::string base = BaseName;
        for (auto [mark, path] : {std::pair<std::string, std::string>{"<report>", base + "-check.txt"},
                                  std::pair<std::string, std::string>{
                                      "<checker>", base.substr(0, base.rfind('/') + 1) + "quillmere-check.exe"}}) {
            size_t at = box.find(mark);
            if (at != std::string::npos) box.replace(at, mark.size(), path);
        }
        std::string shown = "," + box + ",Quillmere Error,0x40030)";
        report->Check(boxes.size() == 1 && boxes[0].find(shown) != std::string::npos,
                      "expected one box [" + box + "], saw " + std::to_string(boxes.size()) +
                          (boxes.empty() ? "" : ": " + boxes[0]));
        report->Check(Occurrences(LogText(), box + "\r\n") == 1, "expected the log line [" + box + "] once");
    }
    if (expected.beep != nullptr) {
        report->Check(fake::CountCalls(expected.beep) == 1, std::string("expected ") + expected.beep);
    } else {
        report->Check(fake::CountCalls("MessageBeep(") == 0, "expected no beep");
    }
    report->Check(exitCode == expected.exitCode, "exit code " + std::to_string(exitCode) + ", expected " +
                                                      std::to_string(expected.exitCode));
}

// A run of one sweep: makes call |n| fail, runs, checks the run into |report| and returns the
// call it failed ("" when the Nth call was never reached). Each runs in a child process.
typedef std::string (*SweptRun)(int n, Findings* report);

// Sweeps N from |first| to |last| or until a run that never reaches its Nth call; returns every
// call failed on the way, and fails the test for each problem of each run. |mustEnd|: the sweep
// has to meet that run by |last|.
std::set<std::string> Sweep(const char* phase, SweptRun body, int first, int last, bool mustEnd) {
    std::set<std::string> swept;
    for (int n = first; n <= last; ++n) {
        forkedtest::ForkedRun run = forkedtest::RunForked([&](Findings* report) { return body(n, report); });
        std::string call = run.ended ? run.text : "?";
        for (const std::string& problem : run.problems) {
            ADD_FAILURE() << phase << ", call " << n << " failed (" << (call.empty() ? "none" : call)
                          << "): " << problem;
        }
        if (call.empty()) return swept;
        swept.insert(call);
    }
    if (mustEnd) ADD_FAILURE() << phase << ": still reaching the failing call at call " << last;
    return swept;
}

// --- start-up, and the shutdown a close runs ---

uint32_t g_start;
int g_shutdownN;  // > 0: arm the failure when the close arrives, for the shutdown sweep
bool g_closeSeen;
// The failure fired while the icon's click ran its menu command: between the dispatch of the
// click and the next message.
bool g_inMenu;
bool g_sweptInMenu;

// With every option on, the icon is clicked and "Check configuration" chosen; the checker runs
// on past the close, which must end it.
void ClickTheIcon() { fake::ClickTrayIcon(OwnWindow, kTrayIconId, WM_LBUTTONUP); }

// At the close, start-up is over: a start-up sweep whose failure has not fired by now has run
// out of calls, and stops failing anything; a shutdown sweep arms its failure here.
void AtDispatch(const MSG& message) {
    if (g_inMenu && !fake::SweptCall().empty()) g_sweptInMenu = true;
    g_inMenu = message.message == kTrayCallbackMessage && fake::SweptCall().empty();
    if (message.message != WM_CLOSE) return;
    g_closeSeen = true;
    if (g_shutdownN > 0) {
        fake::FailNthCall(kInjectedCode, g_shutdownN);
    } else if (fake::SweptCall().empty()) {
        fake::ClearFailures();
    }
}

// Start-up, two poll ticks (the first acquires and announces the devices; the clock's first
// reading is too recent for a cycle, so the second is the first to exchange a block and feed),
// then a close. The run limit ends a run that never closes, which then shows as exit code 99.
int RunProgram() {
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(fake::AnswerBlocks);
    fake::SetDispatchHook(AtDispatch);
    g_start = fake::Now();
    if (g_everyOption) {
        fake::SetChildRun("Checking", UINT32_MAX, 0);
        fake::ChooseMenuItem("Check configuration");
        fake::RunAt(g_start + 100, ClickTheIcon);
        fake::PostAt(g_start + 200, WM_CLOSE);
    } else {
        fake::PostAt(g_start + 2 * kDefaultPollPeriod + 10, WM_CLOSE);
    }
    fake::SetRunLimit(g_start + 5000);
    return RunWinMain();
}

// What the program answers to the failure of |call|, in the configuration and the moment it
// failed at.
Reaction ExpectedReaction(const std::string& call) {
    if (g_sweptInMenu) return MenuReactionTo(call);
    // Following the simulator, a simulator not found is waited for, not reported.
    if (g_everyOption && call == "FindWindowExA") return Reaction{"", nullptr, nullptr, 0};
    return ReactionTo(call);
}

// What every run of the program must leave: nothing held once WinMain has returned.
void CheckProgramEnd(Findings* report) {
    std::string held = heldcheck::HeldResources();
    report->Check(held.empty(), "held after WinMain returned: [" + held + "], expected nothing");
}

std::string StartUpRun(int n, Findings* report) {
    PrepareFolder("start", n);
    g_shutdownN = 0;
    fake::FailNthCall(kInjectedCode, n);
    int exitCode = RunProgram();
    std::string swept = fake::SweptCall();
    CheckReaction(ExpectedReaction(swept), exitCode, report);
    if (swept.empty() && g_everyOption) {
        // The icon shown, its menu run, the check started in its job and ended with the program.
        for (const char* call : {"Shell_NotifyIconA", "LoadIconMetric", "CreatePopupMenu", "TrackPopupMenu",
                                 "InitializeProcThreadAttributeList", "UpdateProcThreadAttribute", "CreateProcessA",
                                 "CreateJobObjectA", "SetInformationJobObject", "AssignProcessToJobObject",
                                 "ResumeThread"}) {
            report->Check(fake::CallCount(call) > 0, std::string("the clean run never called ") + call);
        }
        report->Check(fake::ChildrenStarted().size() == 1 && fake::ChildrenStarted()[0].terminated,
                      "the clean run's check was not ended with the program");
    }
    if (swept.empty()) {
        // The clean run: it must have started, fed and closed, and made the calls of the
        // configuration, the window, the link, the log and the exchange, or the sweep, which
        // failed each of its calls in turn, proves less than it says.
        report->Check(g_closeSeen, "the clean run never got its close");
        report->Check(fake::DriverCallCount("UpdateVJD") > 0, "the clean run fed no device");
        report->Check(Occurrences(LogText(), "Log file closed") == 1, "the clean run's log has no closing banner");
        for (const char* call : {"GetModuleFileNameA", "RegisterClassA", "CreateWindowExA", "GetPrivateProfileStringA",
                                 "SetTimer", "FindWindowExA", "CreateFileMappingA", "CreateFileA", "AllocConsole",
                                 "SendMessageTimeoutA", "GetMessageA"}) {
            report->Check(fake::CallCount(call) > 0, std::string("the clean run never called ") + call);
        }
    }
    CheckProgramEnd(report);
    return swept;
}

std::string ShutdownRun(int n, Findings* report) {
    PrepareFolder("shutdown", n);
    g_shutdownN = n;
    int exitCode = RunProgram();
    std::string swept = fake::SweptCall();
    report->Check(g_closeSeen, "the close never arrived");
    // Nothing in shutdown reports a failure: it gives back what it can and the program ends.
    Reaction silent{"", nullptr, nullptr, 0};
    CheckReaction(silent, exitCode, report);
    // The closing banner is written unless the failed call was that very write.
    if (swept != "WriteFile") {
        report->Check(Occurrences(LogText(), "Log file closed") == 1, "no closing banner in the log");
    }
    if (swept == "Shell_NotifyIconA") {
        // The shell refused the icon's removal: the icon stays with it until it finds the icon's
        // window gone, out of the program's reach as after a failed release. A second try could
        // only wait again on a shell that did not answer the first, at the session's end too.
        std::string held = heldcheck::HeldResources();
        report->Check(held == "notification area icons: 1" && fake::CountCalls("Shell_NotifyIconA(NIM_DELETE") == 1,
                      "after a refused removal held [" + held + "], expected the icon alone, its removal tried once");
        return swept;
    }
    CheckProgramEnd(report);
    return swept;
}

class StartUpSweep : public testing::TestWithParam<int> {};

TEST_P(StartUpSweep, ThroughTheFirstExchange) {
    int first = GetParam() * kRangeSize + 1;
    Sweep("start-up", StartUpRun, first, first + kRangeSize - 1, GetParam() == kStartUpRanges - 1);
}

INSTANTIATE_TEST_SUITE_P(CallsFrom, StartUpSweep, testing::Range(0, kStartUpRanges),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param * kRangeSize + 1);
                         });

TEST(FaultSweep, Shutdown) {
    std::set<std::string> swept = Sweep("shutdown", ShutdownRun, 1, kRangeSize, true);
    for (const char* call : {"WriteFile", "AllocConsole", "WritePrivateProfileStringA", "GetMessageA"}) {
        EXPECT_EQ(swept.count(call), 1u) << call << " was never failed";
    }
}

// With every option on the run makes more calls, its ranges are smaller, so that a range still
// ends within its time-out on a busy machine.
const int kOptionsRangeSize = 40;
const int kOptionsRanges = 10;

class StartUpSweepWithEveryOption : public testing::TestWithParam<int> {};

TEST_P(StartUpSweepWithEveryOption, ThroughTheMenusCheck) {
    g_everyOption = true;
    int first = GetParam() * kOptionsRangeSize + 1;
    Sweep("start-up with every option", StartUpRun, first, first + kOptionsRangeSize - 1,
          GetParam() == kOptionsRanges - 1);
}

INSTANTIATE_TEST_SUITE_P(CallsFrom, StartUpSweepWithEveryOption, testing::Range(0, kOptionsRanges),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param * kOptionsRangeSize + 1);
                         });

TEST(FaultSweep, ShutdownWithEveryOption) {
    g_everyOption = true;
    std::set<std::string> swept = Sweep("shutdown with every option", ShutdownRun, 1, kRangeSize, true);
    for (const char* call : {"Shell_NotifyIconA", "WriteFile", "WritePrivateProfileStringA"}) {
        EXPECT_EQ(swept.count(call), 1u) << call << " was never failed";
    }
}

// --- opening the link ---

std::string OpenLinkRun(int n, Findings* report) {
    PrepareFolder("link", n);
    SimulatorWindow = fake::SimulatorWindowHandle();
    fake::FailNthCall(kInjectedCode, n);
    int32_t opened = OpenLink();
    std::string swept = fake::SweptCall();
    int linkHeld = fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews();
    if (swept.empty()) {
        report->Check(opened == 1, "the clean opening returned " + std::to_string(opened));
        report->Check(linkHeld == 3, "an open link holds its atom, mapping and view; held " + std::to_string(linkHeld));
    } else {
        report->Check(opened == 0, "a failed opening returned " + std::to_string(opened));
        // Given back at once, not only at shutdown: the next poll tick opens again from scratch.
        report->Check(linkHeld == 0, "a failed opening still holds " + std::to_string(linkHeld) + " of its parts");
        CheckReaction(ReactionTo(swept), 0, report);
        report->Check(OpenLink() == 1, "the next opening, with nothing failing, did not open the link");
    }
    heldcheck::RunReleasePath();
    std::string held = heldcheck::HeldResources();
    report->Check(held.empty(), "held after the release path: " + held);
    return swept;
}

TEST(FaultSweep, OpeningTheLink) {
    std::set<std::string> swept = Sweep("opening the link", OpenLinkRun, 1, kRangeSize, true);
    EXPECT_EQ(swept, (std::set<std::string>{"RegisterWindowMessageA", "GlobalAddAtomA", "CreateFileMappingA",
                                            "MapViewOfFile"}));
}

}  // namespace
