// What the shell's tests share: the program run whole, WinMain and all, from its folder in the
// fake file system, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "config_fixture.h"
#include "fake_driver_table.h"
#include "fake_journal.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_window.h"
#include "log/log.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "simlink/simlink.h"
#include "text_support.h"

namespace shelltest {

// Two devices, an axis on one and a button group on the other: every step of a run, from the
// acquisition to the feed, shows in the journal.
inline const char kTwoDevices[] = "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Joystick3]\nBtns1=3010,4\n";

// Runs the program as Windows starts it and returns its exit code once WinMain returns.
inline int RunWinMain() { return WinMain((HINSTANCE)(uintptr_t)0x400000, nullptr, (LPSTR) "", 1); }

// Actions at given times of a run, each taken at the first message at or after its time: a test
// sets RunDueActions as the dispatch hook and fills g_actions.
struct Action {
    uint32_t at;
    void (*run)();
    bool done;
};
inline std::vector<Action> g_actions;
inline void RunDueActions(const MSG&) {
    for (Action& a : g_actions) {
        if (!a.done && (int32_t)(fake::Now() - a.at) >= 0) {
            a.done = true;
            a.run();
        }
    }
}

// --- a simulator that ends and comes back: its window and its host ---

inline const uint32_t kInvalidWindowHandle = 1400;  // what a send to a destroyed window fails with
inline bool g_up;  // the simulator runs: its window exists and its host answers
inline LRESULT SimulatorHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    if (!g_up) {
        SetLastError(kInvalidWindowHandle);
        return 0;
    }
    return fake::AnswerBlocks(view, timeout, answer);
}
inline void SimulatorUp(bool up) {
    g_up = up;
    fake::SetSimulatorWindowPresent(up);
}
inline void SetValues(int16_t x, uint32_t buttons) {
    memcpy(fake::OffsetSpace() + 0x3000, &x, sizeof x);
    memcpy(fake::OffsetSpace() + 0x3010, &buttons, sizeof buttons);
}

// --- a timed script: a simulator whose exchanges take 0.7 ms, a driver whose calls take 0.1 ms,
// loads whose profile reads take 50 us each, boxes that stay up 300 ms ---

inline int g_slowExchanges;   // exchanges still to take 120 ms more
inline int g_failingAnswers;  // answers still to be 0
inline LRESULT TimedHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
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
inline void TimedDriver(const char* function, uint32_t) {
    if (strcmp(function, "UpdateVJD") == 0 || strcmp(function, "ResetVJD") == 0) {
        fake::AdvanceClockMicroseconds(100);
    }
}
// Only a load's reads take time: the log's own reads (LogConsole, the console's place) come while
// no load runs, and the busy flag is set exactly around a load (or a box, which reads nothing).
inline void TimedProfileRead() {
    if (BusyFlag) fake::AdvanceClockMicroseconds(50);
}
inline void BoxUpFor300() { fake::PumpFor(300); }

inline void SlowNextExchange() { g_slowExchanges = 1; }
inline void FailNextExchange() { g_failingAnswers = kLinkSendAttempts; }

inline std::string g_scriptIniPath;
inline std::string g_scriptOptions;  // what follows the devices in the file the script writes
inline void WriteIniAgain() { fake::WriteTextFile(g_scriptIniPath, std::string(kTwoDevices) + g_scriptOptions); }

// Starts the script's hooks; the actions at |start| plus their times.
inline void SetUpScript(uint32_t start, const std::vector<std::pair<uint32_t, void (*)()>>& actions) {
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(TimedHost);
    fake::SetDriverHook(TimedDriver);
    fake::SetProfileReadHook(TimedProfileRead);
    fake::SetMessageBoxHook(BoxUpFor300);
    fake::SetDispatchHook(RunDueActions);
    for (const auto& a : actions) g_actions.push_back(Action{start + a.first, a.second, false});
}

// Everything a run of the program in |folder| (as |base|) did, for comparing two runs whole: its
// exit code, every call with the folder and the one-copy mark made neutral, every report the
// driver got, and the log.
inline std::string RecordRun(int exitCode, const std::string& folder, const std::string& base) {
    std::string out = "exit " + std::to_string(exitCode) + "\n";
    char copyName[MAX_PATH];  // the one-copy mark is named from the folder too, spelt its own way
    FormatCopyName(copyName, sizeof copyName, (base + ".exe").c_str());
    for (std::string call : fake::Calls()) {
        for (size_t at; (at = call.find(folder)) != std::string::npos;) call.replace(at, folder.size(), "<folder>");
        for (size_t at; (at = call.find(copyName)) != std::string::npos;) call.replace(at, strlen(copyName), "<mark>");
        out += call + "\n";
    }
    for (const fake::UpdateRecord& r : fake::Updates()) {
        char hex[2 * fake::kFakeReportSize + 1];
        for (int i = 0; i < fake::kFakeReportSize; ++i) snprintf(hex + 2 * i, 3, "%02x", r.bytes[i]);
        out += "report " + std::to_string(r.device) + " " + hex + "\n";
    }
    out += "log\n" + fake::ReadTextFile(base + ".log") + "\n";
    return out;
}

// The first line where two records part, for the failure message.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t line = 0, at = 0;
    while (at < a.size() && at < b.size()) {
        size_t ea = a.find('\n', at), eb = b.find('\n', at);
        std::string la = a.substr(at, ea - at), lb = b.substr(at, eb - at);
        if (la != lb) return "line " + std::to_string(line) + ": [" + la + "] against [" + lb + "]";
        if (ea == std::string::npos || eb == std::string::npos) break;
        at = ea + 1;
        ++line;
    }
    return "one run is longer (" + std::to_string(a.size()) + " against " + std::to_string(b.size()) + " bytes)";
}

// The program in this test's folder; start_ is the virtual clock at the start, from which a test
// times what it posts.
class ProgramTest : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        start_ = fake::Now();
    }
    int Run() { return RunWinMain(); }
    std::string Log() { return fake::ReadTextFile(base_ + ".log"); }

    uint32_t start_ = 0;
};

}  // namespace shelltest
