// One full poll-and-feed cycle at the largest configuration: 16 devices of 16 controls each,
// read through the link from an in-process host that answers at once, fed through the unit tests'
// table of driver functions.
//   Unchanged: the host's values stay put, so the change log compares and writes nothing.
//   Changing:  every value the host serves changes before each cycle, so every control of every
//              device is logged.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "feeder/feeder.h"
#include "simlink/simlink.h"

namespace {

// Offsets laid out so each entry has its own 4 bytes: device d, control i at 0x1000 + 64d + 4i.
uint16_t OffsetOf(int d, int i) { return (uint16_t)(0x1000 + 64 * d + 4 * i); }

void SetUpLargestConfiguration() {
    std::string base = fake::TempPath("bench");
    snprintf(BaseName, sizeof BaseName, "%s", base.c_str());
    BaseNameLength = (int32_t)base.size();
    snprintf(IniPath, sizeof IniPath, "%s.ini", base.c_str());
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            MappingEntry* e = &MappingTable[d][i];
            *e = MappingEntry{};
            e->sourceOffset = OffsetOf(d, i);
            e->size = i < kControlBtns1 ? -2 : (i < kControlPov1 ? 4 : 2);
            e->firstRangeEnd = -16384;
            e->secondRangeEnd = 16383;
        }
    }
    ConfiguredMask = 0xFFFF;
    PovSwitchMask = 0xFF00;  // half the devices with 4-way hats
    UseDriverTable(fake::DriverFunctions());
    fake::SetDriverJournal(false);
    fake::SetSendJournal(false);
    fake::SetHost(fake::AnswerBlocks);
    SimulatorWindow = (HWND)(uintptr_t)0x5150;
    OpenLink();
}

void ServeValues(uint32_t seed) {
    uint8_t* space = fake::OffsetSpace();
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            uint32_t v = seed * 2654435761u + (uint32_t)(d * 16 + i);
            if (i >= kControlPov1) v %= 36000;
            memcpy(space + OffsetOf(d, i), &v, sizeof v);
        }
    }
}

// Runs cycles until every device is primed and has shown its first values, so the timed cycles
// are the steady state of a running program.
void WarmUp() {
    for (int n = 0; n < 4; ++n) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
}

// The fake link journals each system call it answers; emptying the journal now and then keeps
// it from growing without bound over millions of cycles.
void TrimJournal(benchmark::State& state) {
    if ((state.iterations() & 1023) == 0) fake::ClearCalls();
}

void BM_CycleUnchanged(benchmark::State& state) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    for (auto _ : state) {
        fake::AdvanceClock(50);
        RunFeedCycle();
        TrimJournal(state);
    }
    if (fake::DriverCallCount("UpdateVJD") < 16 * (int)state.iterations()) state.SkipWithError("cycles did not run");
}
BENCHMARK(BM_CycleUnchanged);

// The feeder's own share of an unchanged cycle: the same, with the link closed, so no request is
// queued and no exchange is made; the reports are built from the values already in the buffers.
void BM_CycleUnchangedWithoutExchange(benchmark::State& state) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    CloseLink();
    for (auto _ : state) {
        fake::AdvanceClock(50);
        RunFeedCycle();
        TrimJournal(state);
    }
    if (fake::DriverCallCount("UpdateVJD") < 16 * (int)state.iterations()) state.SkipWithError("cycles did not run");
}
BENCHMARK(BM_CycleUnchangedWithoutExchange);

void BM_CycleEveryValueChanging(benchmark::State& state) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    uint32_t seed = 2;
    for (auto _ : state) {
        ServeValues(seed++);
        fake::AdvanceClock(50);
        RunFeedCycle();
        TrimJournal(state);
    }
    if (fake::DriverCallCount("UpdateVJD") < 16 * (int)state.iterations()) state.SkipWithError("cycles did not run");
}
BENCHMARK(BM_CycleEveryValueChanging);

}  // namespace

BENCHMARK_MAIN();
