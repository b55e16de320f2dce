// The poll-and-feed cycle: time gate, guard, first reports, button masking, the order of driver
// calls, and the read requests that go to the simulator host.
#include <cstring>
#include <vector>

#include "fake_ipc.h"
#include "feeder_support.h"
#include "simlink/simlink.h"

using namespace feedertest;

namespace {

std::vector<std::string> DriverCalls() {
    std::vector<std::string> calls;
    for (const std::string& c : fake::Calls()) {
        if (c.rfind("ResetVJD", 0) == 0 || c.rfind("UpdateVJD", 0) == 0) calls.push_back(c);
    }
    return calls;
}

TEST(RunFeedCycle, FirstReportCarriesInitialValuesAndCentredHats) {
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, -2, 0, -16384, 16383);
    SetBuffer(1, kControlX, 0x2000);
    SetEntry(1, kControlBtns1, 0x0C00, 2, 3);
    SetBuffer(1, kControlBtns1, 0x8005);
    SetEntry(1, kControlPov1, 0x0D00, 4);
    SetBuffer(1, kControlPov1, 9000);
    StartClock();
    RunCycle();
    DeviceReport r = LastReport(1);
    EXPECT_EQ(r.device, 1);
    EXPECT_EQ(r.axisX, 16384);
    EXPECT_EQ(Hex(r.buttons0), "0x3");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Hex(r.pov[k]), "0xFFFF") << "hat " << k + 1;
    EXPECT_EQ(DriverCalls(), (std::vector<std::string>{"ResetVJD(1)", "UpdateVJD(1)"}));
    EXPECT_EQ(LoggedText(),
              "Joy 1: X = 0\r\nJoy 1: Btns  0-31 = x00000003\r\nJoy 1: POV1 = Off\r\nJoy 1: POV2 = Off\r\n"
              "Joy 1: POV3 = Off\r\nJoy 1: POV4 = Off\r\n\n");

    // The second report shows what was read, and no second reset comes.
    RunCycle();
    r = LastReport(1);
    EXPECT_EQ(r.axisX, 8192);
    EXPECT_EQ(Hex(r.buttons0), "0x8005");
    EXPECT_EQ(Hex(r.pov[0]), Hex(9000));
    EXPECT_EQ(Hex(r.pov[1]), "0x0") << "a hat without entry points North from the second report";
    EXPECT_EQ(DriverCalls(), (std::vector<std::string>{"ResetVJD(1)", "UpdateVJD(1)", "UpdateVJD(1)"}));
}

TEST(RunFeedCycle, DeviceConfiguredLaterGetsItsOwnResetAndFirstReport) {
    SetEntry(4, kControlX, 0x0BC2, -2, 0, -16384, 16383);
    SetBuffer(4, kControlX, 0x2000);
    StartClock();
    RunCycle();
    RunCycle();
    // A reload brings device 6 in beside the running device 4.
    SetEntry(6, kControlY, 0x0BC4, 1, 64, 0, 255);
    SetBuffer(6, kControlY, 255);
    RunCycle();
    EXPECT_EQ(DriverCalls(), (std::vector<std::string>{"ResetVJD(4)", "UpdateVJD(4)", "UpdateVJD(4)", "UpdateVJD(4)",
                                                       "ResetVJD(6)", "UpdateVJD(6)"}));
    EXPECT_EQ(LastReport(6).axisY, 24576) << "the first report of device 6 carries its initial value 64";
    EXPECT_EQ(LastReport(4).axisX, 8192) << "device 4 goes on with the value read";
    RunCycle();
    EXPECT_EQ(LastReport(6).axisY, 128) << "then the value read, 255";
}

TEST(RunFeedCycle, ButtonGroupsAreMaskedNotSignExtended) {
    struct {
        int8_t size;
        uint32_t buffer;
        uint32_t expected;
    } cases[] = {
        {2, 0x8005, 0x8005}, {-2, 0x8005, 0x8005}, {1, 0x8005, 0x05}, {-1, 0xFF, 0xFF},
        {3, 0xFF800001, 0x800001}, {-4, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0x1234, 0x34},
    };
    SetEntry(2, kControlBtns3, 0x0C00, 2, 0x77);
    SetBuffer(2, kControlBtns3, 0x8005);
    StartClock();
    RunCycle();
    EXPECT_EQ(Hex(LastReport(2).buttons2), "0x77") << "first report: the initial value, whatever was read";
    for (auto& c : cases) {
        SetEntry(2, kControlBtns3, 0x0C00, c.size, 0x77);
        SetBuffer(2, kControlBtns3, c.buffer);
        RunCycle();
        EXPECT_EQ(Hex(LastReport(2).buttons2), Hex(c.expected)) << "size " << (int)c.size;
    }
}

TEST(RunFeedCycle, TimeGateKeepsCyclesTwentyFiveMillisecondsApart) {
    SetEntry(1, kControlY, 0x0BC2, 2, 0, 0, 100);
    StartClock();
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 0) << "the first call takes the first tick only";
    struct {
        uint32_t after;
        int updates;
    } steps[] = {{24, 0}, {1, 1}, {10, 1}, {14, 1}, {1, 2}, {25, 3}, {100, 4}, {24, 4}, {1, 5}};
    for (auto& s : steps) {
        RunCycle(s.after);
        EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), s.updates) << "at " << fake::Now();
    }
}

// Windows' tick count moves in steps of the system timer (15.6 ms by default): at a 10 ms poll
// period two ticks 10 ms apart often read the same count. The spacing reads a finer clock, so
// every tick at least half a period after the last cycle feeds, whatever the tick count says.
TEST(RunFeedCycle, ATenMillisecondPeriodFeedsAtEveryTickWhileTheTickCountMovesInSteps) {
    fake::SetTickCountStep(15625);
    CycleSpacing = 5;  // PollPeriod=10
    SetEntry(1, kControlY, 0x0BC2, 2, 0, 0, 100);
    StartClock();
    const int kTicks = 200;
    int sameCount = 0;
    uint32_t lastCount = GetTickCount();
    for (int i = 1; i <= kTicks; ++i) {
        fake::AdvanceClock(10);
        if (GetTickCount() == lastCount) ++sameCount;
        lastCount = GetTickCount();
        RunFeedCycle();
        ASSERT_EQ(fake::DriverCallCount("UpdateVJD"), i) << "tick " << i << " at " << fake::Now();
    }
    // The fake's steps must bite, or this test shows nothing: 10 ms ticks within one 15.625 ms
    // step read the same count about one time in three.
    EXPECT_GE(sameCount, kTicks / 4) << "ticks that read the tick count of the tick before";
}

// The spacing still turns away a tick that comes too early (a nested or doubled tick), to the
// millisecond, with the tick count in coarse steps.
TEST(RunFeedCycle, TheSpacingCountsMillisecondsNotTickCountSteps) {
    fake::SetTickCountStep(15625);
    CycleSpacing = 5;
    SetEntry(1, kControlY, 0x0BC2, 2, 0, 0, 100);
    StartClock();
    struct {
        uint32_t after;
        int updates;
    } steps[] = {{5, 1}, {4, 1}, {1, 2}, {9, 3}, {3, 3}, {2, 4}, {16, 5}, {1, 5}, {4, 6}};
    for (auto& s : steps) {
        RunCycle(s.after);
        EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), s.updates) << "at " << fake::Now();
    }
}

// Stands for a warning box inside the cycle, whose message loop delivers a poll tick that is due.
int g_nestedCalls;
void CallCycleFromInside(const char* function, uint32_t) {
    if (strcmp(function, "UpdateVJD") != 0 || g_nestedCalls != 0) return;
    ++g_nestedCalls;
    fake::AdvanceClock(100);
    RunFeedCycle();
}

TEST(RunFeedCycle, NestedCallReturnsAtOnceAndTheNextTickRunsACycle) {
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(2, kControlX, 0x0BC2, 2, 0, 0, 100);
    StartClock();
    fake::SetDriverHook(CallCycleFromInside);
    RunCycle();
    ASSERT_EQ(g_nestedCalls, 1);
    EXPECT_EQ(DriverCalls(),
              (std::vector<std::string>{"ResetVJD(1)", "UpdateVJD(1)", "ResetVJD(2)", "UpdateVJD(2)"}))
        << "the nested call fed nothing, and the outer cycle finished its devices";
    RunCycle();
    EXPECT_EQ(DriverCalls(), (std::vector<std::string>{"ResetVJD(1)", "UpdateVJD(1)", "ResetVJD(2)", "UpdateVJD(2)",
                                                       "UpdateVJD(1)", "UpdateVJD(2)"}))
        << "the guard was let go: the next tick ran a cycle";
}

class RefusedDeviceInACycle : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedDeviceInACycle, IsFedAndLoggedBesideTheHeldOne) {
    UseTestLog();
    // Initial value 0 at the first range end: the axis reads -16384 on the log's scale.
    SetEntry(3, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(5, kControlX, 0x0BC4, 2, 0, 0, 100);
    fake::SetDeviceStatus(3, GetParam().status);
    AcquisitionPass();  // the first tick: the time gate turns this cycle away
    AcquisitionPass();
    fake::AdvanceClock(50);
    size_t before = LoggedText().size();
    AcquisitionPass();
    EXPECT_EQ(Hex(AcquiredMask()), "0x10");
    EXPECT_EQ(DriverCalls(),
              (std::vector<std::string>{"ResetVJD(3)", "UpdateVJD(3)", "ResetVJD(5)", "UpdateVJD(5)"}));
    EXPECT_EQ(LoggedText().substr(before),
              std::string(GetParam().line) +
                  "Joy 3: X = -16384\r\nJoy 3: POV1 = Off\r\nJoy 3: POV2 = Off\r\nJoy 3: POV3 = Off\r\n"
                  "Joy 3: POV4 = Off\r\n\n"
                  "Joy 5: X = -16384\r\nJoy 5: POV1 = Off\r\nJoy 5: POV2 = Off\r\nJoy 5: POV3 = Off\r\n"
                  "Joy 5: POV4 = Off\r\n\n");
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefusedDeviceInACycle, testing::ValuesIn(kRefusalCases), RefusalCaseName);

TEST(RunFeedCycle, ReloadThatEmptiesAPrimedDevice) {
    for (uint16_t povSwitch : {0x0000, 0x0002}) {
        SCOPED_TRACE(povSwitch ? "4-way hats" : "continuous hats");
        PovSwitchMask = povSwitch;
        SetEntry(2, kControlX, 0x0BC2, 2, 0, 0, 100);
        SetEntry(2, kControlBtns1, 0x0C00, 4, 9);
        SetEntry(2, kControlPov1, 0x0D00, 4);
        SetBuffer(2, kControlX, 50);
        SetBuffer(2, kControlBtns1, 0xF0);
        SetBuffer(2, kControlPov1, 255);
        StartClock();
        RunCycle();
        RunCycle();
        // A load clears the table; the configured mask keeps its bit.
        memset(MappingTable[2], 0, sizeof MappingTable[2]);
        RunCycle();
        DeviceReport r = LastReport(2);
        int32_t axes[8] = {r.axisX, r.axisY, r.axisZ, r.axisR, r.axisU, r.axisV, r.axisS, r.axisT};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(axes[i], 0) << ControlKeyNames[i];
        EXPECT_EQ(Hex(r.buttons0 | r.buttons1 | r.buttons2 | r.buttons3), "0x0");
        if (povSwitch) {
            EXPECT_EQ(Hex(r.pov[0]), "0x0");
        } else {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(Hex(r.pov[k]), "0x0") << "hat " << k + 1;
        }
        EXPECT_EQ(fake::DriverCallCount("ResetVJD"), 1);
    }
}

TEST(RunFeedCycle, EntryAddedToAPrimedDeviceUsesTheValueRead) {
    SetEntry(6, kControlX, 0x0BC2, 2, 0, 0, 100);
    StartClock();
    RunCycle();
    SetEntry(6, kControlBtns2, 0x0C00, 2, 7);
    SetBuffer(6, kControlBtns2, 5);
    RunCycle();
    EXPECT_EQ(Hex(LastReport(6).buttons1), "0x5");
    EXPECT_EQ(fake::DriverCallCount("ResetVJD"), 1);
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 2);
}

TEST(RunFeedCycle, UnheldDeviceIsFedAndLoggedAllTheSame) {
    UseTestLog();
    SetEntry(7, kControlZ, 0x0BC2, 1, 0, 0, 255);
    SetBuffer(7, kControlZ, 128);
    fake::SetDriverEnabled(FALSE);
    AcquisitionPass();
    fake::AdvanceClock(50);
    AcquisitionPass();
    fake::AdvanceClock(50);
    AcquisitionPass();
    EXPECT_EQ(LastReport(7).axisZ, 16384);
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 2);
}

// The simulator host's side: records every read request of each block, then carries it out.
struct SeenRequest {
    uint32_t offset, count, destination;
};
std::vector<SeenRequest> g_seen;

LRESULT RecordingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    g_seen.clear();
    for (uint8_t* at = view; at < view + kLinkViewSize - 16;) {
        uint32_t field[4];
        memcpy(field, at, sizeof field);
        if (field[0] != kReadRequestKind) break;
        g_seen.push_back({field[1], field[2], field[3]});
        at += 16 + field[2];
    }
    return fake::AnswerBlocks(view, timeout, answer);
}

TEST(RunFeedCycle, ReadsGoToTheHostInDeviceAndControlOrderAndFillTheBuffers) {
    SetEntry(9, kControlPov1, 0x0300, 4);
    SetEntry(9, kControlX, 0x0100, -2, 0, -16384, 16383);
    SetEntry(9, kControlBtns2, 0x0200, 0);  // a group of size 0 reads nothing
    SetEntry(2, kControlT, 0x0400, 1, 0, 0, 255);
    SetEntry(2, kControlS, 0x0000, 1, 0, 0, 255);  // no source: no request
    uint8_t* space = fake::OffsetSpace();
    space[0x0100] = 0x00;
    space[0x0101] = 0x20;  // 8192
    space[0x0300] = 0x28;
    space[0x0301] = 0x23;  // 9000
    space[0x0400] = 255;
    fake::SetHost(RecordingHost);
    SimulatorWindow = (HWND)(uintptr_t)0x5150;
    ASSERT_EQ(OpenLink(), 1);
    StartClock();
    RunCycle();
    ASSERT_EQ(g_seen.size(), 4u);
    struct {
        uint32_t offset, count, destination;
    } expected[] = {
        {0x0400, 1, ValueBufferReference(2, kControlT)},
        {0x0100, 2, ValueBufferReference(9, kControlX)},
        {0x0200, 0, ValueBufferReference(9, kControlBtns2)},
        {0x0300, 4, ValueBufferReference(9, kControlPov1)},
    };
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(Hex(g_seen[n].offset), Hex(expected[n].offset)) << "request " << n;
        EXPECT_EQ(g_seen[n].count, expected[n].count) << "request " << n;
        EXPECT_EQ(g_seen[n].destination, expected[n].destination) << "request " << n;
    }
    RunCycle();
    EXPECT_EQ(LastReport(9).axisX, 8192);
    EXPECT_EQ(LastReport(9).pov[0], 9000u);
    EXPECT_EQ(LastReport(2).axisT, 128);
}

// The reads are laid out once per load and sent again at every cycle: a load that maps a device's
// controls anew must change what the host is asked for, even with the same devices configured.
TEST(RunFeedCycle, ReloadWithANewMappingChangesTheReadsSent) {
    UseTestLog();
    std::string ini = std::string(IniPath);
    fake::WriteTextFile(ini, "[Joystick1]\nX=0100,-2,0,-16384,16383\n");
    LoadConfiguration();
    uint8_t* space = fake::OffsetSpace();
    space[0x0100] = 0x00;
    space[0x0101] = 0x20;  // 8192 at the first mapping's offset
    space[0x0180] = 64;    // what the second mapping reads
    space[0x0190] = 0x07;
    fake::SetHost(RecordingHost);
    SimulatorWindow = (HWND)(uintptr_t)0x5150;
    ASSERT_EQ(OpenLink(), 1);
    StartClock();
    RunCycle();
    RunCycle();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(Hex(g_seen[0].offset), "0x100");
    EXPECT_EQ(g_seen[0].count, 2u);
    EXPECT_EQ(LastReport(1).axisX, 8192);

    fake::WriteTextFile(ini, "[Joystick1]\nX=0180,1,0,0,255\nBtns1=0190,1\n");
    LoadConfiguration();
    RunCycle();
    struct {
        uint32_t offset, count, destination;
    } expected[] = {
        {0x0180, 1, ValueBufferReference(1, kControlX)},
        {0x0190, 1, ValueBufferReference(1, kControlBtns1)},
    };
    ASSERT_EQ(g_seen.size(), 2u) << "the requests of the table loaded first were sent again";
    for (size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(Hex(g_seen[n].offset), Hex(expected[n].offset)) << "request " << n;
        EXPECT_EQ(g_seen[n].count, expected[n].count) << "request " << n;
        EXPECT_EQ(g_seen[n].destination, expected[n].destination) << "request " << n;
    }
    EXPECT_EQ(LastReport(1).axisX, 24576) << "64 of 0..255, read at the new offset";
    EXPECT_EQ(Hex(LastReport(1).buttons0), "0x7");
}

}  // namespace
