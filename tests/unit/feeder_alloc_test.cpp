// A cycle allocates nothing once running: the global allocation functions are replaced in this
// program with ones that count while a test has armed them.
#include <atomic>
#include <cstdlib>
#include <new>

#include "fake_ipc.h"
#include "feeder_support.h"
#include "log/timing_report.h"
#include "simlink/simlink.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* CountedAllocation(size_t size) {
    if (g_counting) ++g_allocations;
    void* p = malloc(size ? size : 1);
    if (!p) abort();
    return p;
}
}  // namespace

void* operator new(size_t size) { return CountedAllocation(size); }
void* operator new[](size_t size) { return CountedAllocation(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

using namespace feedertest;

namespace {

// Every device and every control in use, as the largest configuration would have it.
void ConfigureEverything() {
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            SetEntry(d, i, (uint16_t)(0x100 + d * 16 + i), -2, 5, -16384, 16383);
            SetBuffer(d, i, (uint32_t)(d * 100 + i));
        }
    }
    PovSwitchMask = 0x5555;
}

TEST(CycleAllocation, CountingSeesAnAllocation) {
    g_counting = true;
    int* p = new int(7);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 1);
    delete p;
}

// The same loop with the fake driver keeping its journal: allocations made inside a cycle's calls
// are seen, so the zero below means none were made.
TEST(CycleAllocation, CountingSeesAllocationsMadeInsideACycle) {
    ConfigureEverything();
    StartClock();
    RunCycle();
    g_allocations = 0;
    g_counting = true;
    RunCycle();
    g_counting = false;
    EXPECT_GT(g_allocations.load(), 0) << "the fake's journal and list of reports grow";
}

TEST(CycleAllocation, NoHeapAllocationAfterTheFirstCycle) {
    UseTestLog();
    ConfigureEverything();
    fake::SetDriverJournal(false);  // the fakes' own record keeping would allocate
    fake::SetSendJournal(false);
    // The whole tick path: the link is open and every cycle exchanges a full block.
    fake::SetHost(fake::AnswerBlocks);
    SimulatorWindow = (HWND)(uintptr_t)0x5150;
    ASSERT_EQ(OpenLink(), 1);
    StartClock();
    RunCycle();  // first reports: the log file opens and the first batches are written
    RunCycle();  // the values read: one more batch per device
    fake::AdvanceClock(50);
    AcquisitionPass();  // takes the free devices, with a line each
    ASSERT_EQ(fake::DriverCallCount("UpdateVJD"), 48);
    g_allocations = 0;
    g_counting = true;
    for (int n = 0; n < 200; ++n) {
        fake::AdvanceClock(50);
        AcquisitionPass();
    }
    g_counting = false;
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 48 + 200 * 16);
    EXPECT_EQ(g_allocations.load(), 0) << "allocations during 200 cycles";
    // The exchanges really ran: the host's all-zero offsets replaced the buffers' first values.
    EXPECT_EQ(MappingTable[1][0].valueBuffer[0], 0);
    EXPECT_EQ(MappingTable[16][15].valueBuffer[0], 0);
}

// The driver's findings come on the tick path too: a device taken again and a load that changes
// what it is fed are checked, and their lines logged, without a heap allocation.
TEST(CycleAllocation, NoHeapAllocationWhenDevicesAreCheckedAgain) {
    UseTestLog();
    ConfigureEverything();
    for (int d = 1; d <= kDeviceCount; ++d) {
        fake::SetDeviceAxes(d, 0x03);
        fake::SetDeviceButtons(d, 40);
        fake::SetDeviceHats(d, 1, 1);
    }
    fake::SetDriverJournal(false);  // the fakes' own record keeping would allocate
    StartClock();
    fake::AdvanceClock(50);
    AcquisitionPass();  // takes the devices: a line for each key each one lacks
    size_t logged = LoggedText().size();
    g_allocations = 0;
    g_counting = true;
    for (int d = 1; d <= kDeviceCount; ++d) fake::SetDeviceStatus(d, 2);
    fake::AdvanceClock(50);
    AcquisitionPass();  // all lost
    for (int d = 1; d <= kDeviceCount; ++d) fake::SetDeviceStatus(d, 1);
    fake::AdvanceClock(50);
    AcquisitionPass();  // all taken again and checked
    for (int d = 1; d <= kDeviceCount; ++d) MappingTable[d][kControlZ] = MappingEntry{};
    MappingTableLoads += 1;  // as a load that read Z out of every section
    fake::AdvanceClock(50);
    AcquisitionPass();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << "allocations while checking every device again";
    EXPECT_EQ(fake::DriverCallCount("GetVJDButtonNumber"), 3 * kDeviceCount) << "each device checked three times";
    EXPECT_GT(LoggedText().size(), 2 * logged) << "the checks logged their findings";
}

// With the timing report on, the tick path measures every tick, cycle, exchange and driver call
// and writes a line once its period is over: all of it in fixed buffers, no heap allocation, and
// one line for the period, no more.
TEST(CycleAllocation, NoHeapAllocationWhileTimingAndReporting) {
    UseTestLog();
    ConfigureEverything();
    fake::SetDriverJournal(false);  // the fakes' own record keeping would allocate
    fake::SetSendJournal(false);
    fake::SetHost(fake::AnswerBlocks);
    SimulatorWindow = (HWND)(uintptr_t)0x5150;
    ASSERT_EQ(OpenLink(), 1);
    StartClock();
    SetTimingReportPeriod(10);
    AcquisitionPass();  // takes the devices; the log file opens with their lines
    g_allocations = 0;
    g_counting = true;
    for (int n = 0; n < 260; ++n) {  // 13 s of 50 ms ticks: one line, at 10 s
        fake::AdvanceClock(50);
        NotePollTick(50, 0);
        AcquisitionPass();
        if (n == 100) EndReloadSpan(BeginTimedSpan());  // a load, as the reload tick times it
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << "allocations during 260 timed cycles and a report";
    std::string logged = LoggedText();
    size_t first = logged.find("Timing 10 s: ");
    ASSERT_NE(first, std::string::npos) << logged;
    EXPECT_EQ(logged.find("Timing ", first + 1), std::string::npos) << "more than one line in 13 s:\n" << logged;
    // The line covers the 199 ticks before the one at 10 s, each with a cycle of 16 devices.
    EXPECT_NE(logged.find("Timing 10 s: ticks 199, cycles 199, late 0; gap median 50 ms, p99 50 ms, largest 50 ms;"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("reloads 1, longest 0 ms; boxes held the feed 0 ms"), std::string::npos) << logged;
}

}  // namespace
