// Acquisition of the devices, through the fake's table of driver functions.
#include <vector>

#include "feeder_support.h"
#include "text_support.h"

using namespace feedertest;

namespace {

// Runs |passes| poll ticks 50 ms apart.
void RunPasses(int passes) {
    // The clock moves after each pass, so the first pass only acquires and the cycle runs from the
    // second pass on: five passes give four cycles.
    for (int i = 0; i < passes; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
}

// A null table makes the feeder bind the library itself, so zero LoadLibraryExA calls shows the
// binding waits until some device is configured.
TEST(AcquisitionPass, EmptyConfiguredMaskCallsNothing) {
    UseDriverTable(nullptr);  // with nothing configured, not even the library is looked for
    RunPasses(3);
    EXPECT_EQ(fake::AllDriverCalls(), 0);
    EXPECT_EQ(fake::CountCalls("LoadLibraryExA"), 0);
    EXPECT_EQ(AcquiredMask(), 0);
    EXPECT_EQ(LastCycleTime, 0u) << "the cycle never ran";
}

// One row per pair of answers: the fake's GetVJDStatus and AcquireVJD results for device 12,
// AcquireDevice's expected return, whether AcquireVJD is reached, and the exact text logged.
struct StatusCase {
    int32_t status;
    BOOL acquireResult;
    int32_t result;
    bool acquireCalled;
    const char* lines;
};

// Statuses 0 and 1 reach AcquireVJD, and only 1 is announced as free; 2, 3, 4 and -1 refuse before
// it, and -1 gets the same line as 4. The lines are compared byte for byte, line ends included.
const StatusCase kStatusCases[] = {
    {0, TRUE, 1, true, ""},
    {0, FALSE, 0, true, "Failed to acquire vJoy device number 12\r\n"},
    {1, TRUE, 1, true, "vJoy device 12 is free\r\n"},
    {1, FALSE, 0, true, "vJoy device 12 is free\r\nFailed to acquire vJoy device number 12\r\n"},
    {2, TRUE, 0, false, "vJoy device 12 is already owned by another feeder\nCannot continue\r\n"},
    {3, TRUE, 0, false, "vJoy device 12 is not installed or disabled\nCannot continue\r\n"},
    {4, TRUE, 0, false, "vJoy device 12 general error\nCannot continue\r\n"},
    {-1, TRUE, 0, false, "vJoy device 12 general error\nCannot continue\r\n"},
};

TEST(AcquireDevice, StatusTable) {
    UseTestLog();
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", AcquireVJD " + std::to_string(c.acquireResult));
        fake::SetDeviceStatus(12, c.status);
        fake::SetAcquireResult(12, c.acquireResult);
        int acquiresBefore = fake::DriverCallCount("AcquireVJD");
        // The log and the fake's counters build up across rows, so each row checks only what was
        // added after its own starting point.
        size_t before = LoggedText().size();
        EXPECT_EQ(AcquireDevice(12), c.result);
        EXPECT_EQ(LoggedText().substr(before), c.lines);
        EXPECT_EQ(fake::DriverCallCount("AcquireVJD") - acquiresBefore, c.acquireCalled ? 1 : 0);
    }
}

TEST(AcquisitionPass, DriverDisabledFromStart) {
    UseTestLog();
    // Device d sets bit d-1 of the mask: devices 2 and 4 give 0x2 | 0x8 = 0xA.
    SetEntry(2, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(4, kControlY, 0x0BC4, 2, 0, 0, 100);
    fake::SetDriverEnabled(FALSE);
    RunPasses(5);
    EXPECT_EQ(Hex(AcquiredMask()), "0xA");
    EXPECT_EQ(DriverEnabledFlag, 0);
    EXPECT_EQ(fake::DriverCallCount("GetVJDStatus"), 0);
    EXPECT_EQ(fake::DriverCallCount("AcquireVJD"), 0);
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 8) << "four cycles ran after the first tick, two devices each";
    std::string log = LoggedText();
    EXPECT_EQ(log.substr(0, sizeof kDisabledLine - 1), kDisabledLine);
    // The search starts past the log's opening message, so any hit here would be a second message.
    EXPECT_EQ(log.find("vJoyEnabled", 10), std::string::npos) << "one message per run:\n" << log;
    // Releasing twice repeats both calls, so releasing here does not empty the acquired mask.
    RelinquishDevices();
    RelinquishDevices();
    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD"),
              (std::vector<std::string>{"RelinquishVJD(2)", "RelinquishVJD(4)", "RelinquishVJD(2)",
                                        "RelinquishVJD(4)"}));
}

TEST(AcquisitionPass, DriverDisabledThenEnabledThenDisabledAgain) {
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    fake::SetDriverEnabled(FALSE);
    RunPasses(2);
    fake::SetDriverEnabled(TRUE);
    RunPasses(2);
    // A status of 0 from the fake means the device is held.
    EXPECT_EQ(fake::DeviceStatus(1), 0) << "held after the driver came up";
    fake::SetDriverEnabled(FALSE);
    RunPasses(2);
    std::string log = LoggedText();
    size_t first = log.find(kDisabledLine);
    EXPECT_EQ(first, 0u) << log;
    EXPECT_EQ(log.find(kDisabledLine, first + 1), std::string::npos) << "said once only:\n" << log;
    EXPECT_EQ(fake::DriverCallCount("AcquireVJD"), 2);
    EXPECT_NE(log.find("vJoy device 1 is free\r\n"), std::string::npos) << log;
}

TEST(AcquisitionPass, FreeDeviceIsAnnouncedOnceThenHeldQuietly) {
    UseTestLog();
    // Device 16 is bit 15, which gives 0x8000. Once the first pass holds the device, its status is
    // 0, and the later AcquireVJD calls log nothing.
    SetEntry(16, kControlX, 0x0BC2, 2, 0, 0, 100);
    RunPasses(4);
    EXPECT_EQ(Hex(AcquiredMask()), "0x8000");
    EXPECT_EQ(fake::DriverCallCount("AcquireVJD"), 4) << "the held state is not cached between passes";
    std::string log = LoggedText();
    // 24 is the length of "vJoy device 16 is free\r\n".
    EXPECT_EQ(log.substr(0, 24), "vJoy device 16 is free\r\n");
    EXPECT_EQ(log.find("is free", 24), std::string::npos) << log;
}

class RefusedDevice : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedDevice, IsDroppedEachPassUntilItTurnsFree) {
    const RefusalCase& c = GetParam();
    UseTestLog();
    SetEntry(3, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(5, kControlX, 0x0BC4, 2, 0, 0, 100);
    fake::SetDeviceStatus(3, c.status);
    RunPasses(3);
    // Only device 5's bit, 0x10, is set: the refused device 3 stays out of the mask on every pass.
    EXPECT_EQ(Hex(AcquiredMask()), "0x10");
    std::string log = LoggedText();
    EXPECT_EQ(Occurrences(log, c.line), 3) << "once per pass:\n" << log;
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 4) << "both devices fed in the two cycles after the first tick";
    RelinquishDevices();
    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD"), (std::vector<std::string>{"RelinquishVJD(5)"}));

    // Status 1 frees device 3, and the next pass takes it: 0x4 | 0x10 = 0x14.
    fake::SetDeviceStatus(3, 1);
    size_t before = log.size();
    RunPasses(1);
    EXPECT_EQ(Hex(AcquiredMask()), "0x14");
    EXPECT_EQ(LoggedText().substr(before, 23), "vJoy device 3 is free\r\n");
    RelinquishDevices();
    // The journal keeps earlier calls, and each release goes in ascending device order.
    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD"),
              (std::vector<std::string>{"RelinquishVJD(5)", "RelinquishVJD(3)", "RelinquishVJD(5)"}));
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefusedDevice, testing::ValuesIn(kRefusalCases), RefusalCaseName);

}  // namespace
