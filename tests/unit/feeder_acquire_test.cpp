// Acquisition of the devices and the binding of the driver library.
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "feeder_support.h"

using namespace feedertest;

namespace {

const char kDisabledLine[] = "Function vJoyEnabled Failed - make sure that vJoy is installed and enabled\r\n";

int AllDriverCalls() {
    int n = 0;
    for (const char* name : {"vJoyEnabled", "GetVJDStatus", "AcquireVJD", "RelinquishVJD", "ResetVJD", "UpdateVJD"}) {
        n += fake::DriverCallCount(name);
    }
    return n;
}

// Runs |passes| poll ticks 50 ms apart.
void RunPasses(int passes) {
    for (int i = 0; i < passes; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
}

TEST(AcquisitionPass, EmptyConfiguredMaskCallsNothing) {
    RunPasses(3);
    EXPECT_EQ(AllDriverCalls(), 0);
    EXPECT_EQ(fake::CountCalls("LoadLibraryExA"), 0);
    EXPECT_EQ(AcquiredMask, 0);
    EXPECT_EQ(LastCycleTime, 0u) << "the cycle never ran";
}

struct StatusCase {
    int32_t status;
    BOOL acquireResult;
    int32_t result;
    bool acquireCalled;
    const char* lines;
};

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
        size_t before = LoggedText().size();
        EXPECT_EQ(AcquireDevice(12), c.result);
        EXPECT_EQ(LoggedText().substr(before), c.lines);
        EXPECT_EQ(fake::DriverCallCount("AcquireVJD") - acquiresBefore, c.acquireCalled ? 1 : 0);
    }
}

TEST(AcquisitionPass, DriverDisabledFromStart) {
    UseTestLog();
    SetEntry(2, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(4, kControlY, 0x0BC4, 2, 0, 0, 100);
    fake::SetDriverEnabled(FALSE);
    RunPasses(5);
    EXPECT_EQ(Hex(AcquiredMask), "0xA");
    EXPECT_EQ(DriverEnabledFlag, 0);
    EXPECT_EQ(fake::DriverCallCount("GetVJDStatus"), 0);
    EXPECT_EQ(fake::DriverCallCount("AcquireVJD"), 0);
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 8) << "four cycles ran after the first tick, two devices each";
    std::string log = LoggedText();
    EXPECT_EQ(log.substr(0, sizeof kDisabledLine - 1), kDisabledLine);
    EXPECT_EQ(log.find("vJoyEnabled", 10), std::string::npos) << "one message per run:\n" << log;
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
    SetEntry(16, kControlX, 0x0BC2, 2, 0, 0, 100);
    RunPasses(4);
    EXPECT_EQ(Hex(AcquiredMask), "0x8000");
    EXPECT_EQ(fake::DriverCallCount("AcquireVJD"), 4) << "the held state is not cached between passes";
    std::string log = LoggedText();
    EXPECT_EQ(log.substr(0, 24), "vJoy device 16 is free\r\n");
    EXPECT_EQ(log.find("is free", 24), std::string::npos) << log;
}

TEST(AcquisitionPass, DeviceOwnedByAnotherFeederUntilItIsGivenUp) {
    UseTestLog();
    SetEntry(3, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(5, kControlX, 0x0BC4, 2, 0, 0, 100);
    fake::SetDeviceStatus(3, 2);
    RunPasses(3);
    EXPECT_EQ(Hex(AcquiredMask), "0x10");
    std::string log = LoggedText();
    int owned = 0;
    for (size_t at = log.find("vJoy device 3 is already owned by another feeder\nCannot continue\r\n");
         at != std::string::npos; at = log.find("vJoy device 3 is already owned", at + 1)) {
        ++owned;
    }
    EXPECT_EQ(owned, 3) << "once per pass:\n" << log;
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 4) << "both devices fed in the two cycles after the first tick";

    fake::SetDeviceStatus(3, 1);
    size_t before = log.size();
    RunPasses(1);
    EXPECT_EQ(Hex(AcquiredMask), "0x14");
    EXPECT_EQ(LoggedText().substr(before, 23), "vJoy device 3 is free\r\n");
    RelinquishDevices();
    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD"),
              (std::vector<std::string>{"RelinquishVJD(3)", "RelinquishVJD(5)"}));
}

TEST(AcquisitionPass, MissingDeviceLeavesOnlyTheOtherAndTheCycleRuns) {
    SetEntry(3, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(5, kControlX, 0x0BC4, 2, 0, 0, 100);
    fake::SetDeviceStatus(3, 3);
    RunPasses(2);
    EXPECT_EQ(Hex(AcquiredMask), "0x10");
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 2);
    RelinquishDevices();
    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD"), (std::vector<std::string>{"RelinquishVJD(5)"}));
}

TEST(DriverBinding, LoadsOnceFromTheProgramAndSystemFoldersOnly) {
    EXPECT_EQ(vJoyEnabled(), TRUE);
    EXPECT_EQ(GetVJDStatus(1), 1);
    EXPECT_EQ(fake::CallsStartingWith("LoadLibraryExA"),
              (std::vector<std::string>{"LoadLibraryExA(vJoyInterface.dll,0xA00)"}));
    EXPECT_EQ(fake::CountCalls("GetProcAddress"), 6);
}

TEST(DriverBinding, MissingLibraryOrFunctionCountsAsNotEnabled) {
    // The library is bound once per process, so each case runs in a child of its own.
    struct {
        const char* what;
        void (*arrange)();
    } cases[] = {
        {"no library", [] { fake::SetDriverLibraryMissing(true); }},
        {"no UpdateVJD", [] { fake::SetDriverFunctionMissing("UpdateVJD"); }},
        {"no vJoyEnabled", [] { fake::SetDriverFunctionMissing("vJoyEnabled"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            c.arrange();
            UseTestLog();
            SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
            RunPasses(3);
            uint8_t zero[108] = {};
            bool ok = AcquiredMask == 1 && fake::DriverCallCount("vJoyEnabled") == 0 &&
                      UpdateVJD(1, zero) == FALSE && GetVJDStatus(1) == 0 && ResetVJD(1) == FALSE &&
                      AcquireVJD(1) == FALSE && fake::CountCalls("LoadLibraryExA") == 1 &&
                      LoggedText().rfind(kDisabledLine, 0) == 0 && PrimedMask == 1;
            RelinquishDevices();
            ok = ok && fake::DriverCallCount("RelinquishVJD") == 0;
            if (!ok) fprintf(stderr, "%s: mask 0x%X, log:\n%s\n", c.what, AcquiredMask, LoggedText().c_str());
            fflush(stderr);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}

}  // namespace
