// One full poll-and-feed cycle at the largest configuration: 16 devices of 16 controls each,
// read through the link from an in-process host that answers at once, fed through the unit tests'
// table of driver functions.
//   Unchanged: the host's values stay put, so the change log compares and writes nothing.
//   Changing:  every value the host serves changes before each cycle, so every control of every
//              device is logged.
//   Client only: the unchanged cycle with a host that answers by copying back a block it captured
//              once, so the figure is the client's own work and not the stand-in host's walk; the
//              send skips the fakes' fault table and the driver is one that only counts its calls,
//              so neither the fakes' bookkeeping is in the figure.
//   Floor:     the same cycle's irreducible work written as plainly as it can be, in this same
//              run; the program ends by printing the client's time over the floor's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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
    fake::SetSendFaults(true);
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

// Reports sent so far, to whichever driver took them: the unit tests' fake or the bare one below.
int BareReports;
int ReportsSent() { return fake::DriverCallCount("UpdateVJD") + BareReports; }

// Times one cycle a poll period for as long as the benchmark asks, and fails the case if the
// cycles did not feed all 16 devices each time.
void TimeSteadyCycles(benchmark::State& state) {
    int before = ReportsSent();
    for (auto _ : state) {
        fake::AdvanceClock(50);
        RunFeedCycle();
        TrimJournal(state);
    }
    if (ReportsSent() - before < 16 * (int)state.iterations()) state.SkipWithError("cycles did not run");
}

void BM_CycleUnchanged(benchmark::State& state) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    TimeSteadyCycles(state);
}
BENCHMARK(BM_CycleUnchanged);

// The feeder's own share of an unchanged cycle: the same, with the link closed, so no request is
// queued and no exchange is made; the reports are built from the values already in the buffers.
void BM_CycleUnchangedWithoutExchange(benchmark::State& state) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    CloseLink();
    TimeSteadyCycles(state);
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


// --- client only: a host that answers from a captured block ---

// The block the stand-in host answered once, in the steady state; replayed as the answer to every
// later exchange. Copying it back is all a host must at least do, and the floor does the same copy.
uint8_t CapturedBlock[kLinkViewSize];
size_t CapturedSize;

// The length of a block of read requests up to and including its terminator.
size_t BlockLength(const uint8_t* view) {
    size_t at = 0;
    while (at + kReadRequestHeader <= kLinkViewSize) {
        uint32_t kind, count;
        memcpy(&kind, view + at, 4);
        if (kind != kReadRequestKind) break;
        memcpy(&count, view + at + 8, 4);
        at += kReadRequestHeader + count;
    }
    return at + 4;
}

LRESULT CapturingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    LRESULT sent = fake::AnswerBlocks(view, timeout, answer);
    CapturedSize = BlockLength(view);
    memcpy(CapturedBlock, view, CapturedSize);
    return sent;
}

LRESULT ReplayingHost(uint8_t* view, UINT, DWORD_PTR* answer) {
    memcpy(view, CapturedBlock, CapturedSize);
    *answer = 1;
    return 1;
}

// A driver that takes every report and keeps nothing of it: the unit tests' fake keeps each
// report and counts each call in a table, which a driver does not do for the program. The count
// of reports is kept, one addition a report, so the case can tell that its cycles ran.
BOOL DRIVER_CALL BareEnabled(void) { return TRUE; }
int32_t DRIVER_CALL BareStatus(uint32_t) { return 0; }
BOOL DRIVER_CALL BareDeviceCall(uint32_t) { return TRUE; }
void DRIVER_CALL BareRelinquish(uint32_t) {}
BOOL DRIVER_CALL BareUpdate(uint32_t, void*) {
    ++BareReports;
    return TRUE;
}
const DriverTable kBareDriver = {BareEnabled, BareStatus, BareDeviceCall, BareRelinquish, BareDeviceCall, BareUpdate};

// From the steady state, captures the host's answer to one more cycle; from then on the host
// replays it, the send skips the fakes' fault table and the bare driver takes the reports.
void UseClientOnlyStandIns() {
    fake::SetHost(CapturingHost);
    fake::AdvanceClock(50);
    RunFeedCycle();
    fake::SetHost(ReplayingHost);
    fake::SetSendFaults(false);
    UseDriverTable(&kBareDriver);
}

// Back to the unit tests' fakes, as SetUpLargestConfiguration leaves them.
void UseTestFakes() {
    fake::SetSendFaults(true);
    UseDriverTable(fake::DriverFunctions());
}

void BM_CycleUnchangedClientOnly(benchmark::State& state) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    UseClientOnlyStandIns();
    TimeSteadyCycles(state);
    UseTestFakes();
}
BENCHMARK(BM_CycleUnchangedClientOnly);

// --- the floor ---
// The work no implementation of the unchanged cycle can skip, for the largest configuration above,
// with everything that a load can settle settled beforehand: write 256 request headers and the
// terminator, copy the answered block once (the host's part), copy 256 values to their buffers,
// scale 128 axes with ConvertAxis's arithmetic, build 16 reports and compare each with the last.

struct FloorState {
    uint8_t view[kLinkViewSize];
    uint8_t answered[kLinkViewSize];
    size_t blockSize;
    uint8_t values[kDeviceCount][kControlCount][4];
    DeviceReport reports[kDeviceCount];
    DeviceReport previous[kDeviceCount];
    int changed;
    // Each axis's range as a load would leave it: read at every poll, like the table's, and not
    // constants the compiler could fold (a span of 32768 would turn the division into a shift).
    struct {
        int32_t lo, hi;
        uint32_t span, halfSpan;
    } range[kDeviceCount][8];
};
FloorState Floor;

// Every axis of the largest configuration reads 2 signed bytes over the range -16384..16383.
void SetFloorRanges(FloorState* f) {
    for (int d = 0; d < kDeviceCount; ++d) {
        for (int i = 0; i < 8; ++i) {
            f->range[d][i].lo = -16384;
            f->range[d][i].hi = 16383;
            f->range[d][i].span = 32768;
            f->range[d][i].halfSpan = 16384;
        }
    }
}

inline uint32_t FloorRequestCount(int i) { return i < kControlBtns1 ? 2 : (i < kControlPov1 ? 4 : 2); }

// Kept out of line so that a profiler can count its calls and instructions.
__attribute__((noinline)) void RunFloorCycle(FloorState* f) {
    uint8_t* at = f->view;
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            uint32_t header[4] = {kReadRequestKind, OffsetOf(d, i), FloorRequestCount(i),
                                  ValueBufferReference(d, i)};
            memcpy(at, header, sizeof header);
            at += kReadRequestHeader + header[2];
        }
    }
    memset(at, 0, 4);
    memcpy(f->view, f->answered, f->blockSize);
    at = f->view + kReadRequestHeader;
    for (int d = 0; d < kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            uint32_t count = FloorRequestCount(i);
            if (count == 2) {
                memcpy(f->values[d][i], at, 2);
            } else {
                memcpy(f->values[d][i], at, 4);
            }
            at += kReadRequestHeader + count;
        }
    }
    for (int d = 0; d < kDeviceCount; ++d) {
        DeviceReport* r = &f->reports[d];
        int32_t axes[8];
        for (int i = 0; i < 8; ++i) {
            int16_t raw;
            memcpy(&raw, f->values[d][i], 2);
            int32_t g;
            if (raw < f->range[d][i].lo) {
                g = 1;
            } else if (raw > f->range[d][i].hi) {
                g = 0x8000;
            } else {
                g = (int32_t)(((uint32_t)(raw - f->range[d][i].lo) * 0x8000u + f->range[d][i].halfSpan) /
                                  f->range[d][i].span + 1);
            }
            axes[i] = 0x8000 + 1 - g;  // the second range end is the greater: reversed
        }
        r->device = (uint8_t)(d + 1);
        r->axisX = axes[0];
        r->axisY = axes[1];
        r->axisZ = axes[2];
        r->axisR = axes[3];
        r->axisU = axes[4];
        r->axisV = axes[5];
        r->axisS = axes[6];
        r->axisT = axes[7];
        memcpy(&r->buttons0, f->values[d][kControlBtns1], 4);
        memcpy(&r->buttons1, f->values[d][kControlBtns2], 4);
        memcpy(&r->buttons2, f->values[d][kControlBtns3], 4);
        memcpy(&r->buttons3, f->values[d][kControlBtns4], 4);
        if ((PovSwitchMask >> d) & 1u) {
            for (int k = 0; k < 4; ++k) {
                uint32_t packed = kHatCentred;
                for (int j = k; j < 4; ++j) {
                    uint8_t b = f->values[d][kControlPov1 + j][0];
                    packed = (packed >> 4) | ((b == 255 ? 0xFu : (uint32_t)(b & 3)) << 12);
                }
                r->pov[k] = packed;
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                uint16_t v;
                memcpy(&v, f->values[d][kControlPov1 + k], 2);
                r->pov[k] = v % 36000u;
            }
        }
        if (memcmp(r, &f->previous[d], sizeof *r) != 0) {
            memcpy(&f->previous[d], r, sizeof *r);
            ++f->changed;
        }
    }
}

void BM_Floor(benchmark::State& state) {
    // The answered block is the one the stand-in host gives for the same configuration and values.
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    fake::SetHost(CapturingHost);
    fake::AdvanceClock(50);
    RunFeedCycle();
    Floor = FloorState{};
    SetFloorRanges(&Floor);
    memcpy(Floor.answered, CapturedBlock, CapturedSize);
    Floor.blockSize = CapturedSize;
    RunFloorCycle(&Floor);
    // The floor must do the cycle's work, not less: its reports are the ones the driver was sent.
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (memcmp(&Floor.reports[d - 1], fake::LastReport(d), sizeof(DeviceReport)) != 0) {
            state.SkipWithError("the floor's reports differ from the cycle's");
            return;
        }
    }
    for (auto _ : state) {
        RunFloorCycle(&Floor);
        benchmark::DoNotOptimize(Floor);
        benchmark::ClobberMemory();
    }
    if (Floor.changed != kDeviceCount) state.SkipWithError("the floor saw changes in the steady state");
}
BENCHMARK(BM_Floor);

// --- counts for a profiler ---
// With --profile-cycles=N the program runs N cycles of each kind below through functions kept out
// of line, for an instruction counter to count one at a time:
//   valgrind --tool=callgrind --toggle-collect='*Profile*Cycles*' bench_feeder --profile-cycles=N
// and each one's inclusive count over N is its count per cycle.

__attribute__((noinline)) void ProfileUnchangedCycles(int n) {
    fake::SetHost(fake::AnswerBlocks);
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
}

// The client with the fakes' bookkeeping (the fault table's look-up at each send, the test
// driver's table of reports), as the client-only figure was first taken; the difference from the
// next is that bookkeeping.
__attribute__((noinline)) void ProfileClientWithFakesCycles(int n) {
    fake::SetHost(ReplayingHost);
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
}

__attribute__((noinline)) void ProfileClientCycles(int n) {
    fake::SetHost(ReplayingHost);
    fake::SetSendFaults(false);
    UseDriverTable(&kBareDriver);
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
    UseTestFakes();
}

__attribute__((noinline)) void ProfileFloorCycles(int n) {
    for (int k = 0; k < n; ++k) {
        RunFloorCycle(&Floor);
        benchmark::DoNotOptimize(Floor);
    }
}

int RunProfileCycles(int n) {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    ProfileUnchangedCycles(n);
    fake::SetHost(CapturingHost);
    fake::AdvanceClock(50);
    RunFeedCycle();
    ProfileClientWithFakesCycles(n);
    int bareBefore = BareReports;
    ProfileClientCycles(n);
    Floor = FloorState{};
    SetFloorRanges(&Floor);
    memcpy(Floor.answered, CapturedBlock, CapturedSize);
    Floor.blockSize = CapturedSize;
    RunFloorCycle(&Floor);
    ProfileFloorCycles(n);
    int ok = fake::DriverCallCount("UpdateVJD") >= 16 * 2 * n && BareReports - bareBefore == 16 * n && Floor.changed == kDeviceCount;
    printf("%d cycles of each: %s (%d reports)\n", n, ok ? "ran" : "did not run as expected",
           fake::DriverCallCount("UpdateVJD"));
    return ok ? 0 : 1;
}

// Passes every result on to the console and keeps each benchmark's time per cycle, so the ratio of
// the client's own work to the floor comes out of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strncmp(argv[1], "--profile-cycles=", 17) == 0) return RunProfileCycles(atoi(argv[1] + 17));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto client = reporter.Times.find("BM_CycleUnchangedClientOnly");
    auto floor = reporter.Times.find("BM_Floor");
    if (client != reporter.Times.end() && floor != reporter.Times.end() && floor->second > 0) {
        printf("client only / floor, CPU time per cycle (the median when repeated): %.0f ns / %.0f ns = %.2f\n",
               client->second, floor->second, client->second / floor->second);
    }
    return 0;
}
