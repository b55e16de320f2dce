// [Options] in the running program: FollowSimulator (waiting at start, the simulator ending and
// coming back, failures while its window exists reported as without the option) and PollPeriod (the timer, the
// cycle spacing, the timer resolution, a change at a reload). A file without the keys, or with
// values the program does not take: shell_without_keys_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_power.h"
#include "fake_window.h"
#include "forked_run.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"
#include "simlink/simlink.h"

using namespace shelltest;

namespace {

const char kEnded[] = "The simulator has ended: waiting for it";
const char kWaiting[] = "Waiting for the simulator";
const char kFound[] = "Simulator found";

// The stamped line as the log writes every line: "% 9d: %s\r\n".
bool HasStampedLine(const std::string& log, const std::string& text) {
    size_t at = log.find(": " + text + "\r\n");
    if (at == std::string::npos || at < 9) return false;
    size_t start = log.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::string stamp = log.substr(start, at - start);
    return stamp.size() == 9 && stamp.find_first_not_of(" 0123456789") == std::string::npos;
}

// --- the simulator: its window and its host ---

int LinkHeld() { return fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews(); }

// Every UpdateVJD of a device with the time it came.
struct Fed {
    uint32_t at;
    uint32_t device;
};
std::vector<Fed> g_fed;
void NoteUpdate(const char* function, uint32_t device) {
    if (strcmp(function, "UpdateVJD") == 0) g_fed.push_back(Fed{fake::Now(), device});
}

class Running : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SimulatorUp(true);
        fake::SetHost(SimulatorHost);
        fake::SetDispatchHook(RunDueActions);
        fake::SetDriverHook(NoteUpdate);
        SetValues(1000, 0x5A5A);
    }
    void WriteIni(const std::string& options) { Write(kTwoDevices + options); }
    void At(uint32_t after, void (*run)()) { g_actions.push_back(Action{start_ + after, run, false}); }
    int Run(uint32_t closeAfter) {
        fake::PostAt(start_ + closeAfter, WM_CLOSE);
        return RunWinMain();
    }
};

// --- FollowSimulator ---

// What the run looked like at the moments the tests act.
size_t g_updatesAtEnd = 0, g_updatesAtBack = 0;
int g_sendsAtEnd = -1, g_sendsAtBack = -1, g_linkWhileGone = -1, g_heldWhileGone = -1;
int g_relinquishedWhileGone = -1;

void EndSimulator() {
    SimulatorUp(false);
    g_updatesAtEnd = fake::Updates().size();
    g_sendsAtEnd = fake::CountCalls("SendMessageTimeoutA(");
}
void LookWhileGone() {
    g_linkWhileGone = LinkHeld();
    g_heldWhileGone = (fake::DeviceStatus(1) == 0) + (fake::DeviceStatus(3) == 0);
    g_relinquishedWhileGone = fake::DriverCallCount("RelinquishVJD");
}
void BringSimulatorBack() {
    g_updatesAtBack = fake::Updates().size();
    g_sendsAtBack = fake::CountCalls("SendMessageTimeoutA(");
    SetValues(2000, 0xA5A5);
    SimulatorUp(true);
}

// Each device's reports between two points of the run all equal its last report before the first.
void ExpectLastReportsRepeated(size_t from, size_t to) {
    const std::vector<fake::UpdateRecord>& updates = fake::Updates();
    for (uint32_t device : {1u, 3u}) {
        const fake::UpdateRecord* last = nullptr;
        for (size_t i = 0; i < from; ++i) {
            if (updates[i].device == device) last = &updates[i];
        }
        ASSERT_NE(last, nullptr) << "device " << device << " had no report before the simulator ended";
        int repeated = 0;
        for (size_t i = from; i < to; ++i) {
            if (updates[i].device != device) continue;
            EXPECT_EQ(memcmp(updates[i].bytes, last->bytes, fake::kFakeReportSize), 0)
                << "device " << device << ", report " << i << " differs from the last one before the end";
            ++repeated;
        }
        // The simulator was gone for 2 s: about 40 poll ticks, each feeding every device.
        EXPECT_GE(repeated, 30) << "device " << device << " was not fed while the simulator was gone";
    }
}

// The last report of each device carries the values the new simulator gave.
void ExpectNewValuesFed() {
    const uint8_t* one = fake::LastReport(1);
    const uint8_t* three = fake::LastReport(3);
    uint32_t x, buttons;
    memcpy(&x, one + 16, sizeof x);
    memcpy(&buttons, three + 76, sizeof buttons);
    EXPECT_EQ(x, 14384u) << "X of 2000 on the range -16384..16383";
    EXPECT_EQ(buttons, 0xA5A5u);
}

TEST_F(Running, TheSimulatorEndsAndComesBack) {
    WriteIni("[Options]\nFollowSimulator=Yes\n");
    At(1000, EndSimulator);
    At(2000, LookWhileGone);
    At(3000, BringSimulatorBack);
    EXPECT_EQ(Run(4000), 0);

    std::string log = Log();
    EXPECT_EQ(Occurrences(log, kEnded), 1) << log;
    EXPECT_TRUE(HasStampedLine(log, kEnded)) << log;
    EXPECT_EQ(Occurrences(log, kFound), 1) << log;
    EXPECT_TRUE(HasStampedLine(log, kFound)) << log;
    EXPECT_EQ(Occurrences(log, kWaiting), 0) << log;
    EXPECT_LT(log.find(kEnded), log.find(kFound));
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0) << "no box for a simulator that ended";
    EXPECT_EQ(fake::SleepCount(), 0) << "no pauses";
    EXPECT_EQ(g_sendsAtBack, g_sendsAtEnd) << "nothing sent while the simulator was gone";
    EXPECT_EQ(g_linkWhileGone, 0) << "the link is let go at once";
    EXPECT_EQ(g_heldWhileGone, 2) << "the devices stay held";
    EXPECT_EQ(g_relinquishedWhileGone, 0);
    ExpectLastReportsRepeated(g_updatesAtEnd, g_updatesAtBack);
    ExpectNewValuesFed();
    EXPECT_GT(fake::CountCalls("SendMessageTimeoutA("), g_sendsAtBack) << "the new simulator is read";
}

// The window goes between the tick's look at it and the send: the failed send finds it gone.
bool g_vanishAtNextSend;
int g_vanishingSends;
LRESULT VanishingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    if (g_vanishAtNextSend) {
        g_vanishAtNextSend = false;
        SimulatorUp(false);
    }
    if (!g_up) ++g_vanishingSends;
    return SimulatorHost(view, timeout, answer);
}
void VanishAtNextSend() {
    g_vanishAtNextSend = true;
    g_updatesAtEnd = fake::Updates().size();
}

TEST_F(Running, ASendThatFindsTheWindowGoneEndsTheExchangeAtOnce) {
    WriteIni("[Options]\nFollowSimulator=Yes\n");
    fake::SetHost(VanishingHost);
    At(1000, VanishAtNextSend);
    At(2000, LookWhileGone);
    At(3000, BringSimulatorBack);
    EXPECT_EQ(Run(4000), 0);

    EXPECT_EQ(g_vanishingSends, 1) << "one failed send, no further attempt";
    EXPECT_EQ(fake::SleepCount(), 0) << "no pause after it";
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
    EXPECT_EQ(Occurrences(Log(), kEnded), 1);
    EXPECT_EQ(Occurrences(Log(), kFound), 1);
    EXPECT_EQ(g_linkWhileGone, 0);
    EXPECT_EQ(g_heldWhileGone, 2);
    // The cycle of the failed exchange already fed the last reports, not what a reload left.
    ExpectLastReportsRepeated(g_updatesAtEnd, g_updatesAtBack);
    ExpectNewValuesFed();
}

int g_updatesWhileWaiting = -1, g_acquiredWhileWaiting = -1, g_findsWhileWaiting = -1;
void StartSimulatorLate() {
    g_updatesWhileWaiting = fake::DriverCallCount("UpdateVJD");
    g_acquiredWhileWaiting = (fake::DeviceStatus(1) == 0) + (fake::DeviceStatus(3) == 0);
    g_findsWhileWaiting = fake::CountCalls("FindWindowExA(");
    SetValues(2000, 0xA5A5);
    SimulatorUp(true);
}

TEST_F(Running, StartedBeforeTheSimulatorItWaits) {
    WriteIni("[Options]\nFollowSimulator=Yes\n");
    SimulatorUp(false);
    At(2000, StartSimulatorLate);
    EXPECT_EQ(Run(3000), 0);

    std::string log = Log();
    EXPECT_EQ(Occurrences(log, kWaiting), 1) << log;
    EXPECT_TRUE(HasStampedLine(log, kWaiting)) << log;
    EXPECT_EQ(Occurrences(log, kFound), 1) << log;
    EXPECT_EQ(Occurrences(log, kEnded), 0) << log;
    EXPECT_EQ(Occurrences(log, "Not able to find FS"), 0);
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
    EXPECT_GE(g_findsWhileWaiting, 35) << "looked for at every poll tick of the 2 s";
    EXPECT_EQ(g_updatesWhileWaiting, 0) << "no report before anything was read";
    EXPECT_EQ(g_acquiredWhileWaiting, 2) << "the devices are taken while it waits";
    ExpectNewValuesFed();
}

// Failures while the simulator's window exists are reported as without the option: ten attempts, ten
// pauses, the box.
LRESULT DamagingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    LRESULT sent = fake::AnswerBlocks(view, timeout, answer);
    uint32_t bad = 3;
    if (view != nullptr) memcpy(view, &bad, sizeof bad);  // the first record's kind
    return sent;
}
struct FailureCase {
    const char* name;
    fake::HostProc host;
    const char* box;  // null: none, as today
    int sleeps;       // in the first failing exchange's cycle
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
const FailureCase kFailureCases[] = {
    {"hang", fake::NeverAnswer, "Error 1460 reported: failed to send message to KAVORN", 10},
    {"answer0", fake::AnswerZero, "Error: IPC message failure: not correct KAVORN installation?", 10},
    {"damaged", DamagingHost, nullptr, 0},
};

fake::HostProc g_failingHost;
void StartFailing() { fake::SetHost(g_failingHost); }

class WhileTheWindowExists : public Running, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WhileTheWindowExists, FailuresAreReportedAsToday) {
    const FailureCase& c = GetParam();
    WriteIni("[Options]\nFollowSimulator=Yes\n");
    g_failingHost = c.host;
    At(500, StartFailing);
    EXPECT_EQ(Run(1000), 0);  // the close comes after the first failing exchange is over

    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    if (c.box == nullptr) {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string(",") + c.box + ",Quillmere Error,0x40030)"), std::string::npos) << boxes[0];
        EXPECT_EQ(Occurrences(Log(), std::string(c.box) + "\r\n"), 1);
    }
    EXPECT_EQ(fake::SleepCount(), c.sleeps);
    EXPECT_EQ(Occurrences(Log(), kEnded), 0);
    EXPECT_EQ(Occurrences(Log(), kWaiting), 0) << "the program never waited";
}

INSTANTIATE_TEST_SUITE_P(Host, WhileTheWindowExists, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// --- PollPeriod ---

struct PeriodCase {
    const char* name;
    const char* options;
    uint32_t period;
    bool raised;          // timer resolution raised while it runs
    const char* logged;   // the line a rejected value gives, or null
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
const PeriodCase kPeriodCases[] = {
    {"missing", "", 50, false, nullptr},
    {"empty", "[Options]\nPollPeriod=\n", 50, false, nullptr},
    {"p9", "[Options]\nPollPeriod=9\n", 50, false, "PollPeriod 9 is out of range 10 to 1000: polling every 50 ms"},
    {"p10", "[Options]\nPollPeriod=10\n", 10, true, nullptr},
    {"p20", "[Options]\nPollPeriod=20\n", 20, true, nullptr},
    {"p29", "[Options]\nPollPeriod=29\n", 29, true, nullptr},
    {"p30", "[Options]\nPollPeriod=30\n", 30, false, nullptr},
    {"p1000", "[Options]\nPollPeriod=1000\n", 1000, false, nullptr},
    {"p1001", "[Options]\nPollPeriod=1001\n", 50, false,
     "PollPeriod 1001 is out of range 10 to 1000: polling every 50 ms"},
    {"junk", "[Options]\nPollPeriod=junk\n", 50, false, nullptr},
};

int g_raisedMidRun = -1;
int g_honouredMidRun = -2;
void NoteResolution() {
    g_raisedMidRun = fake::RaisedResolutions();
    g_honouredMidRun = fake::TimerResolutionHonoured();
}

class Period : public Running, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(Period, SetsTheTimerTheSpacingAndTheResolution) {
    const PeriodCase& c = GetParam();
    WriteIni(c.options);
    At(2500, NoteResolution);
    EXPECT_EQ(Run(5000), 0);

    std::vector<std::string> timers = fake::CallsStartingWith("SetTimer(1010,");
    ASSERT_EQ(timers.size(), 1u) << "the poll timer is started once, with its period";
    EXPECT_EQ(timers[0], "SetTimer(1010," + std::to_string(c.period) + ")");
    EXPECT_EQ(CycleSpacing, c.period / 2);
    EXPECT_EQ(g_raisedMidRun, c.raised ? 1 : 0);
    EXPECT_EQ(fake::CountCalls("timeBeginPeriod(1)"), c.raised ? 1 : 0);
    EXPECT_EQ(fake::CountCalls("timeEndPeriod(1)"), c.raised ? 1 : 0);
    EXPECT_EQ(fake::RaisedResolutions(), 0) << "given back at shutdown";
    // While the resolution is raised the system is asked to honour it; given back, the system
    // decides again. Without a raised resolution nothing is asked.
    EXPECT_EQ(g_honouredMidRun, c.raised ? 1 : -1);
    EXPECT_EQ(fake::TimerResolutionHonoured(), c.raised ? 0 : -1);
    EXPECT_EQ(fake::CountCalls("SetProcessInformation("), c.raised ? 2 : 0);
    EXPECT_EQ(Occurrences(Log(), "PollPeriod"), c.logged ? 1 : 0) << Log();
    if (c.logged != nullptr) {
        EXPECT_TRUE(HasStampedLine(Log(), c.logged)) << Log();
    }

    // Device 1 is fed at every tick: one report per period (on the fake clock, exactly).
    std::vector<uint32_t> times;
    for (const Fed& f : g_fed) {
        if (f.device == 1) times.push_back(f.at);
    }
    ASSERT_GE(times.size(), 3u);
    for (size_t i = 2; i < times.size(); ++i) {
        EXPECT_EQ(times[i] - times[i - 1], c.period) << "between reports " << i - 1 << " and " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Value, Period, ::testing::ValuesIn(kPeriodCases),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.name; });

std::string g_iniPath;
void WritePeriod20() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\nPollPeriod=20\n"); }
void WritePeriod100() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\nPollPeriod=100\n"); }
void WritePeriod5() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + "[Options]\nPollPeriod=5\n"); }

// The gaps between device 1's reports within [from, to) of the run.
std::vector<uint32_t> GapsBetween(uint32_t from, uint32_t to) {
    std::vector<uint32_t> gaps;
    uint32_t last = 0;
    bool any = false;
    for (const Fed& f : g_fed) {
        if (f.device != 1 || (int32_t)(f.at - from) < 0 || (int32_t)(f.at - to) >= 0) continue;
        if (any) gaps.push_back(f.at - last);
        last = f.at;
        any = true;
    }
    return gaps;
}

TEST_F(Running, AChangedPeriodTakesEffectAtTheLoadThatReadsIt) {
    WriteIni("");
    g_iniPath = base_ + ".ini";
    At(1500, WritePeriod20);   // read at the reload tick of 2000
    At(3500, WritePeriod100);  // read at 4000
    At(5500, WritePeriod100);  // written again, the same value: read, nothing to change
    EXPECT_EQ(Run(7000), 0);

    std::vector<std::string> expected = {"SetTimer(1010,50)", "SetTimer(1010,20)", "SetTimer(1010,100)"};
    EXPECT_EQ(fake::CallsStartingWith("SetTimer(1010,"), expected);
    std::vector<std::string> resolution;
    for (const std::string& call : fake::Calls()) {
        if (call.rfind("time", 0) == 0) resolution.push_back(call);
    }
    EXPECT_EQ(resolution, (std::vector<std::string>{"timeBeginPeriod(1)", "timeEndPeriod(1)"}));
    for (uint32_t gap : GapsBetween(start_ + 200, start_ + 2000)) EXPECT_EQ(gap, 50u);
    for (uint32_t gap : GapsBetween(start_ + 2100, start_ + 4000)) EXPECT_EQ(gap, 20u);
    for (uint32_t gap : GapsBetween(start_ + 4200, start_ + 7000)) EXPECT_EQ(gap, 100u);
    EXPECT_EQ(CycleSpacing, 50u);
}

// The opt-out from timer-resolution throttling on each kind of system: found and taken (Windows
// 11), not there (Windows 7), refused (a system that does not know the request). The feed and the
// log are the same on all three. One process per system: the look-up is made once a run.
struct SystemCase {
    const char* name;
    bool missing;
    DWORD refusal;
    bool asked;  // SetProcessInformation is called
};
void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.name; }
const SystemCase kSystemCases[] = {
    {"Windows11", false, 0, true},
    {"Windows7", true, 0, false},
    {"Refused", false, ERROR_INVALID_PARAMETER, true},
};

class OnSystem : public Running, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(OnSystem, TheThrottlingOptOutIsAskedWhereThereIsOneAndChangesNothingElse) {
    const SystemCase& c = GetParam();
    fake::SetProcessInformationMissing(c.missing);
    fake::RefuseProcessInformation(c.refusal);
    WriteIni("[Options]\nPollPeriod=20\n");
    EXPECT_EQ(Run(3000), 0);

    std::vector<std::string> expected = {"timeBeginPeriod(1)", "GetModuleHandleA(kernel32.dll)",
                                         "GetProcAddress(SetProcessInformation)"};
    if (c.asked) expected.push_back("SetProcessInformation(current,ProcessPowerThrottling,v1,control=0x4,state=0x0)");
    expected.push_back("timeEndPeriod(1)");
    if (c.asked) expected.push_back("SetProcessInformation(current,ProcessPowerThrottling,v1,control=0x0,state=0x0)");
    // The kernel's handle is looked up for the driver's library too: only the look-up followed by
    // this one's GetProcAddress belongs here.
    std::vector<std::string> calls;
    const std::vector<std::string>& all = fake::Calls();
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& call = all[i];
        bool kernelForThis = call.rfind("GetModuleHandleA", 0) == 0 && i + 1 < all.size() &&
                             all[i + 1] == "GetProcAddress(SetProcessInformation)";
        if (call.rfind("time", 0) == 0 || kernelForThis || call.rfind("GetProcAddress(SetProcessInformation", 0) == 0 ||
            call.rfind("SetProcessInformation", 0) == 0) {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(fake::TimerResolutionHonoured(), c.asked && c.refusal == 0 ? 0 : -1);
    EXPECT_EQ(Occurrences(Log(), "rocess"), 0) << "nothing of it in the log:\n" << Log();
    std::vector<uint32_t> gaps = GapsBetween(start_ + 200, start_ + 3000);
    ASSERT_GE(gaps.size(), 100u);
    for (uint32_t gap : gaps) EXPECT_EQ(gap, 20u);
}

INSTANTIATE_TEST_SUITE_P(System, OnSystem, ::testing::ValuesIn(kSystemCases),
                         [](const ::testing::TestParamInfo<SystemCase>& info) { return info.param.name; });

// Windows' tick count moves in 15.6 ms steps; the poll ticks of a 10 ms period all feed all the
// same, since the cycle's spacing reads a finer clock.
TEST_F(Running, ATenMillisecondPeriodFeedsAtEveryTickWhileTheTickCountMovesInSteps) {
    fake::SetTickCountStep(15625);
    WriteIni("[Options]\nPollPeriod=10\n");
    EXPECT_EQ(Run(3000), 0);
    std::vector<uint32_t> gaps = GapsBetween(start_ + 200, start_ + 3000);
    ASSERT_GE(gaps.size(), 200u);
    for (uint32_t gap : gaps) EXPECT_EQ(gap, 10u);
}

TEST_F(Running, AnOutOfRangePeriodIsLoggedAtEachLoadThatReadsIt) {
    WriteIni("[Options]\nPollPeriod=5\n");
    g_iniPath = base_ + ".ini";
    At(1500, WritePeriod5);  // the same text written again: a second load, a second line
    EXPECT_EQ(Run(4000), 0);
    EXPECT_EQ(Occurrences(Log(), "PollPeriod 5 is out of range 10 to 1000: polling every 50 ms\r\n"), 2) << Log();
    EXPECT_EQ(fake::CallsStartingWith("SetTimer(1010,"), std::vector<std::string>{"SetTimer(1010,50)"});
}

}  // namespace
