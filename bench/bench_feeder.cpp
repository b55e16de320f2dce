// One full poll-and-feed cycle at the largest configuration: 16 devices of 16 controls each, axes
// of four kinds (signed and unsigned, one and two bytes, one range reversed), every value served
// inside its range so that every axis is scaled by a division. Read through the link from an
// in-process host that answers at once.
//   Unchanged: the stand-in host's walk serves values that stay put, through the unit tests' fakes.
//   Changing:  every value the host serves changes before each cycle, so every control of every
//              device is logged, through the fakes' file.
//   Client:    the program's cycle with a host that answers by copying back a block it captured
//              (the host's least work), a send without the fakes' fault table and a driver that
//              only counts the reports; the log is closed, so change lines are formatted and then
//              dropped. Two data sets: nothing changes, or some controls change at every cycle.
//   Floor:     the client's work written plainly beside it, on the same data: read the table,
//              copy a prepared block into the view, copy the host's answer back, check the answered
//              headers, copy the values, convert, compare with the last report (logging the
//              changes through the same change log), and call the counting driver. The program
//              ends by printing the client's time over the floor's for both data sets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "simlink/simlink.h"

namespace {

// Offsets laid out so each entry has its own 4 bytes: device d, control i at 0x1000 + 64d + 4i.
uint16_t OffsetOf(int d, int i) { return (uint16_t)(0x1000 + 64 * d + 4 * i); }

// The axes' sizes and ranges, axis i of device d taking kind (d + i) % 4.
struct AxisKind {
    int8_t size;
    int32_t first, second;
};
const AxisKind kAxisKinds[4] = {
    {-2, -16384, 16383},  // a signed word over its whole range
    {2, 0, 16383},        // an unsigned word, a quarter of its range
    {-2, 16383, -16384},  // reversed
    {1, 0, 255},          // a byte
};

// The value device d's control i is served with |seed|: axes somewhere inside their range, button
// groups any bits, continuous hats 0..35999, 4-way hats one of the four directions or centred.
uint32_t ValueFor(int d, int i, uint32_t seed) {
    uint32_t h = (seed * 2654435761u) ^ (uint32_t)(d * 16 + i) * 40503u;
    h ^= h >> 13;
    h *= 2246822519u;
    h ^= h >> 16;
    if (i < kControlBtns1) {
        const AxisKind& kind = kAxisKinds[(d + i) % 4];
        int64_t lo = kind.first < kind.second ? kind.first : kind.second;
        int64_t hi = kind.first < kind.second ? kind.second : kind.first;
        return (uint32_t)(int32_t)(lo + (int64_t)(h % (uint32_t)(hi - lo + 1)));
    }
    if (i < kControlPov1) return h;
    if (d > 8) return h % 5 == 4 ? 255 : h % 4;
    return h % 36000;
}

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
            if (i < kControlBtns1) {
                const AxisKind& kind = kAxisKinds[(d + i) % 4];
                e->size = kind.size;
                e->firstRangeEnd = kind.first;
                e->secondRangeEnd = kind.second;
            } else if (i < kControlPov1) {
                const int8_t buttonSizes[4] = {4, 2, 1, -4};
                e->size = buttonSizes[i - kControlBtns1];
            } else {
                e->size = d > 8 ? 1 : 2;  // half the devices with 4-way hats
            }
        }
    }
    ConfiguredMask = 0xFFFF;
    PovSwitchMask = 0xFF00;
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
            uint32_t v = ValueFor(d, i, seed);
            memcpy(space + OffsetOf(d, i), &v, sizeof v);
        }
    }
}

// Some controls move: of every device the X axis and the first hat, and of devices 1 to 4 the
// first button group, take the values of |seed|; the rest keep those of seed 1.
void ServeSomeChanged(uint32_t seed) {
    ServeValues(1);
    uint8_t* space = fake::OffsetSpace();
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i : {(int)kControlX, (int)kControlPov1, (int)kControlBtns1}) {
            if (i == kControlBtns1 && d > 4) continue;
            uint32_t v = ValueFor(d, i, seed);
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


// --- the client: a host that answers from captured blocks ---

// The blocks the stand-in host answered in the steady state, for seed 1 and for some controls
// moved; replayed as the answers to later exchanges. Copying one back is all a host must at least
// do, and the floor does the same copy.
struct Answer {
    uint8_t bytes[kLinkViewSize];
    size_t size;
};
Answer Answers[2];
int NextAnswer;   // which block the replaying host copies back next
int Alternate;    // 1: the two blocks take turns (some controls change at every cycle); 0: block 0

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

Answer* Capturing;
LRESULT CapturingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    LRESULT sent = fake::AnswerBlocks(view, timeout, answer);
    Capturing->size = BlockLength(view);
    memcpy(Capturing->bytes, view, Capturing->size);
    return sent;
}

LRESULT ReplayingHost(uint8_t* view, UINT, DWORD_PTR* answer) {
    const Answer* a = &Answers[NextAnswer];
    memcpy(view, a->bytes, a->size);
    NextAnswer ^= Alternate;
    *answer = 1;
    return 1;
}

// A driver that takes every report and keeps nothing of it but their count, one addition a
// report, so a case can tell that its cycles ran.
BOOL DRIVER_CALL BareEnabled(void) { return TRUE; }
int32_t DRIVER_CALL BareStatus(uint32_t) { return 0; }
BOOL DRIVER_CALL BareDeviceCall(uint32_t) { return TRUE; }
void DRIVER_CALL BareRelinquish(uint32_t) {}
BOOL DRIVER_CALL BareUpdate(uint32_t, void*) {
    ++BareReports;
    return TRUE;
}
const DriverTable kBareDriver = {BareEnabled, BareStatus, BareDeviceCall, BareRelinquish, BareDeviceCall, BareUpdate};

// The reports the unit tests' fake driver received last, one per device.
DeviceReport ClientReports[2][kDeviceCount];

void KeepClientReports(DeviceReport* into) {
    for (int d = 1; d <= kDeviceCount; ++d) memcpy(&into[d - 1], fake::LastReport(d), sizeof(DeviceReport));
}

// From the steady state on seed 1: captures the host's answers for seed 1 and for some controls
// moved (keeping the reports each gave), then closes the log, and from then on the host replays
// the answers, the send skips the fakes' fault table and the bare driver takes the reports.
void UseClientStandIns() {
    SetUpLargestConfiguration();
    ServeValues(1);
    WarmUp();
    for (int k = 0; k < 2; ++k) {
        if (k == 1) ServeSomeChanged(2);
        Capturing = &Answers[k];
        fake::SetHost(CapturingHost);
        fake::AdvanceClock(50);
        RunFeedCycle();
        KeepClientReports(ClientReports[k]);
    }
    // Back to block 0's values, so the next cycle of either data set starts from them.
    fake::SetHost(ReplayingHost);
    NextAnswer = 0;
    Alternate = 0;
    fake::AdvanceClock(50);
    RunFeedCycle();
    CloseLogFile();
    fake::SetSendFaults(false);
    UseDriverTable(&kBareDriver);
}

// Back to the unit tests' fakes, as SetUpLargestConfiguration leaves them.
void UseTestFakes() {
    fake::SetSendFaults(true);
    UseDriverTable(fake::DriverFunctions());
}

// --- the floor ---
// The client's work written plainly, from what a load leaves: the table, and a block of the
// records to send laid out beside it with each record's buffer and count. The floor keeps its own
// copy of the table, reads every entry's size and range from it at every cycle as the client
// does, and sends its reports to the same counting driver.

struct FloorRead {
    uint8_t* buffer;
    uint32_t count;
};
struct FloorState {
    MappingEntry table[kDeviceCount + 1][kControlCount];
    uint8_t records[kLinkViewSize];  // the requests as sent
    size_t used;
    FloorRead read[kDeviceCount * kControlCount];
    int reads;
    uint8_t view[kLinkViewSize];
    DeviceReport previous[kDeviceCount + 1];
    int answer;     // which of Answers the host copies back next
    int alternate;  // as Alternate
    int broken;     // an answered header differed from the one sent
};
FloorState Floor;

void PrepareFloor(FloorState* f) {
    memcpy(f->table, MappingTable, sizeof f->table);
    f->used = 0;
    f->reads = 0;
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            MappingEntry* e = &f->table[d][i];
            if (e->sourceOffset == 0) continue;
            uint32_t count = (uint32_t)(e->size < 0 ? -e->size : e->size);
            uint32_t header[4] = {kReadRequestKind, e->sourceOffset, count, ValueBufferReference(d, i)};
            memcpy(f->records + f->used, header, sizeof header);
            memset(f->records + f->used + sizeof header, 0, count);
            f->read[f->reads++] = {e->valueBuffer, count};
            f->used += sizeof header + count;
        }
    }
    memset(f->previous, 0, sizeof f->previous);
    memcpy(&f->previous[1], ClientReports[0], sizeof ClientReports[0]);
    f->answer = 0;
    f->broken = 0;
}

// The low |bytes| (1 to 4) of a value buffer.
inline uint32_t FloorValue(const MappingEntry* e, int bytes) {
    uint32_t u;
    memcpy(&u, e->valueBuffer, 4);
    return u & (0xFFFFFFFFu >> (32 - 8 * bytes));
}

int32_t FloorAxis(const MappingEntry* e) {
    if (e->sourceOffset == 0 || e->firstRangeEnd == e->secondRangeEnd) return 0;
    int bytes = e->size < 0 ? -e->size : e->size;
    uint32_t u = FloorValue(e, bytes);
    int64_t raw = bytes == 4 ? (int32_t)u : u;
    if (bytes < 4 && e->size < 0 && (u >> (8 * bytes - 1)) & 1u) raw -= (int64_t)1 << (8 * bytes);
    int64_t lo = e->firstRangeEnd < e->secondRangeEnd ? e->firstRangeEnd : e->secondRangeEnd;
    int64_t hi = e->firstRangeEnd < e->secondRangeEnd ? e->secondRangeEnd : e->firstRangeEnd;
    int64_t g = 32768;
    if (raw < lo) {
        g = 1;
    } else if (raw <= hi) {
        int64_t span = hi - lo + 1;
        g = ((raw - lo) * 32768 + span / 2) / span + 1;
        if (g > 32768) g = 32768;
    }
    return (int32_t)(e->firstRangeEnd > e->secondRangeEnd ? g : 32769 - g);
}

// Kept out of line so that a profiler can count its calls and instructions.
__attribute__((noinline)) void RunFloorCycle(FloorState* f) {
    // The request goes into the view; the host copies its answer back.
    memcpy(f->view, f->records, f->used);
    memset(f->view + f->used, 0, 4);
    const Answer* a = &Answers[f->answer];
    memcpy(f->view, a->bytes, a->size);
    f->answer ^= f->alternate;
    // Each answered header checked against the one sent, each value copied to its buffer.
    size_t at = 0;
    for (int k = 0; k < f->reads; ++k) {
        if (memcmp(f->view + at, f->records + at, kReadRequestHeader) != 0) {
            f->broken = 1;
            return;
        }
        const uint8_t* data = f->view + at + kReadRequestHeader;
        switch (f->read[k].count) {
        case 4: memcpy(f->read[k].buffer, data, 4); break;
        case 3: memcpy(f->read[k].buffer, data, 3); break;
        case 2: memcpy(f->read[k].buffer, data, 2); break;
        default: f->read[k].buffer[0] = data[0]; break;
        }
        at += kReadRequestHeader + f->read[k].count;
    }
    for (int d = 1; d <= kDeviceCount; ++d) {
        const MappingEntry* e = f->table[d];
        DeviceReport r{};
        r.device = (uint8_t)d;
        int32_t* axes[8] = {&r.axisX, &r.axisY, &r.axisZ, &r.axisR, &r.axisU, &r.axisV, &r.axisS, &r.axisT};
        for (int i = 0; i < 8; ++i) *axes[i] = FloorAxis(&e[i]);
        uint32_t* buttons[4] = {&r.buttons0, &r.buttons1, &r.buttons2, &r.buttons3};
        for (int b = 0; b < 4; ++b) {
            int bytes = e[kControlBtns1 + b].size < 0 ? -e[kControlBtns1 + b].size : e[kControlBtns1 + b].size;
            *buttons[b] = FloorValue(&e[kControlBtns1 + b], bytes);
        }
        if ((PovSwitchMask >> (d - 1)) & 1u) {
            uint32_t packed = 0;
            for (int j = 0; j < 4; ++j) {
                uint8_t b = e[kControlPov1 + j].valueBuffer[0];
                packed |= (b == 255 ? 0xFu : b & 3u) << (4 * j);
            }
            for (int k = 0; k < 4; ++k) r.pov[k] = packed | (0xFFFFu >> (16 - 4 * k));
        } else {
            for (int k = 0; k < 4; ++k) {
                int32_t v;
                memcpy(&v, e[kControlPov1 + k].valueBuffer, 4);
                r.pov[k] = v < 0 ? 0xFFFFu : (uint32_t)v % 36000u;
            }
        }
        if (memcmp(&r, &f->previous[d], sizeof r) != 0) {
            LogReportChanges(d, &r);
            f->previous[d] = r;
        }
        kBareDriver.UpdateVJD((uint32_t)d, &r);
    }
}

// Runs the floor once on each answer and checks that it sends exactly the client's reports; the
// client's change log is left holding the reports of answer 0, as the client leaves it.
bool FloorMatchesClient() {
    PrepareFloor(&Floor);
    Floor.answer = 1;
    Floor.alternate = 1;
    for (int k : {1, 0}) {
        RunFloorCycle(&Floor);
        for (int d = 1; d <= kDeviceCount; ++d) {
            if (Floor.broken || memcmp(&Floor.previous[d], &ClientReports[k][d - 1], sizeof(DeviceReport)) != 0) {
                fprintf(stderr, "the floor's report of device %d on answer %d differs from the client's\n", d, k);
                return false;
            }
        }
    }
    Floor.answer = 0;
    Floor.alternate = 0;
    return true;
}

// Times one data set, client or floor. |alternate|: some controls change at every cycle.
void TimeClient(benchmark::State& state, int alternate) {
    UseClientStandIns();
    Alternate = alternate;
    int before = BareReports;
    for (auto _ : state) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
    if (BareReports - before < 16 * (int)state.iterations()) state.SkipWithError("cycles did not run");
    UseTestFakes();
}

void TimeFloor(benchmark::State& state, int alternate) {
    UseClientStandIns();
    if (!FloorMatchesClient()) {
        state.SkipWithError("the floor's reports differ from the client's");
        return;
    }
    Floor.alternate = alternate;
    for (auto _ : state) {
        RunFloorCycle(&Floor);
        benchmark::ClobberMemory();
    }
    if (Floor.broken) state.SkipWithError("the floor found a changed header");
    UseTestFakes();
}

void BM_ClientUnchanged(benchmark::State& state) { TimeClient(state, 0); }
void BM_FloorUnchanged(benchmark::State& state) { TimeFloor(state, 0); }
void BM_ClientSomeChanging(benchmark::State& state) { TimeClient(state, 1); }
void BM_FloorSomeChanging(benchmark::State& state) { TimeFloor(state, 1); }
BENCHMARK(BM_ClientUnchanged);
// Fixed counts for an instruction count under callgrind: the difference between the two runs is
// 1000 cycles' instructions, set-up cancelled out.
BENCHMARK(BM_ClientUnchanged)->Iterations(1000);
BENCHMARK(BM_ClientUnchanged)->Iterations(2000);
BENCHMARK(BM_FloorUnchanged);
BENCHMARK(BM_ClientSomeChanging);
BENCHMARK(BM_FloorSomeChanging);

// --- counts for a profiler ---
// With --profile-cycles=N the program runs N cycles of each kind below through functions kept out
// of line, for an instruction counter to count one at a time:
//   valgrind --tool=callgrind --toggle-collect='*Profile*Cycles*' bench_feeder --profile-cycles=N
// and each one's inclusive count over N is its count per cycle.

// Each sets its own data set, so no two have the same body for the linker to fold into one.
__attribute__((noinline)) void ProfileClientUnchangedCycles(int n) {
    Alternate = 0;
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
}
__attribute__((noinline)) void ProfileClientSomeChangingCycles(int n) {
    Alternate = 1;
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunFeedCycle();
    }
}
__attribute__((noinline)) void ProfileFloorUnchangedCycles(int n) {
    Floor.alternate = 0;
    for (int k = 0; k < n; ++k) RunFloorCycle(&Floor);
}
__attribute__((noinline)) void ProfileFloorSomeChangingCycles(int n) {
    Floor.alternate = 1;
    for (int k = 0; k < n; ++k) RunFloorCycle(&Floor);
}

int RunProfileCycles(int n) {
    UseClientStandIns();
    int before = BareReports;
    ProfileClientUnchangedCycles(n);
    ProfileClientSomeChangingCycles(n);
    int clientReports = BareReports - before;
    UseTestFakes();
    UseClientStandIns();
    bool matches = FloorMatchesClient();
    before = BareReports;
    ProfileFloorUnchangedCycles(n);
    ProfileFloorSomeChangingCycles(n);
    bool ok = matches && !Floor.broken && clientReports == 32 * n && BareReports - before == 32 * n;
    printf("%d cycles of each: %s\n", n, ok ? "ran, the floor's reports the client's" : "did not run as expected");
    return ok ? 0 : 1;
}

// Passes every result on to the console and keeps each benchmark's time per cycle, so the ratio of
// the client's work to the floor's comes out of the same run.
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
    for (const char* set : {"Unchanged", "SomeChanging"}) {
        auto client = reporter.Times.find(std::string("BM_Client") + set);
        auto floor = reporter.Times.find(std::string("BM_Floor") + set);
        if (client != reporter.Times.end() && floor != reporter.Times.end() && floor->second > 0) {
            printf("%s: client / floor, CPU time per cycle (the median when repeated): %.0f ns / %.0f ns = %.2f\n", set,
                   client->second, floor->second, client->second / floor->second);
        }
    }
    return 0;
}
