// One full poll-and-feed cycle at the largest configuration: 16 devices of 16 controls each, axes
// of four kinds (signed and unsigned, one and two bytes, one range reversed), every value served
// inside its range so that every axis is scaled by a division. Read through the link from an
// in-process host that answers at once. The options ([Options] TimingReport, TrayIcon) are put in
// force at run time as the shell puts them after a load: off, unless a case says otherwise.
//   Unchanged: the stand-in host's walk serves values that stay put, through the unit tests' fakes.
//   Changing:  every value the host serves changes before each cycle, so every control of every
//              device is logged, through the fakes' file.
//   Client:    the program's cycle with a host that answers by copying back a block it captured
//              (the host's least work), a send without the fakes' fault table and a driver that
//              only counts the reports; the log is closed, so change lines are formatted and then
//              dropped. Two data sets: nothing changes, or some controls change at every cycle.
//   Floor:     the client's request path written plainly beside it, on the same data: every
//              request appended at every cycle with one fit test for the whole block, the host's
//              answer copied back, a walk that makes every test the decoder makes, then the
//              program's own conversions, the compare with the last report (changes logged through
//              the same change log) and the counting driver. Checked against the client before it
//              is timed: the block it appends, and its reports on both answers.
//   Tick:      a whole poll tick as the shell makes it (the timing report's tick, the acquisition
//              pass and its cycle, the tray icon tended) with both options off, TimingReport=10,
//              or TrayIcon=Yes.
// The program ends by printing the client's time over the floor's for both data sets, and what
// each option adds to a tick.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_tray.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/timing_report.h"
#include "platform/packed_fields.h"
#include "shell/shell_internal.h"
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
    // The options as a load without them leaves them, put in force at run time as the shell does,
    // so the timing report's hooks cost what they cost in the program while it is off.
    TimingReportPeriod = 0;
    TrayIcon = 0;
    SetTimingReportPeriod(TimingReportPeriod);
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
    uint8_t sent[kLinkViewSize];  // the block as the client sent it, |size| bytes long too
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
    Capturing->size = BlockLength(view);
    memcpy(Capturing->sent, view, Capturing->size);
    LRESULT sent = fake::AnswerBlocks(view, timeout, answer);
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
// The client's request path written plainly, on the same table and value buffers, to say what
// the program's cycle would cost if its link did only what this data set needs. At every cycle:
// every configured entry's read request appended into the floor's own view, with one fit test for
// the whole block instead of one per record; the host's answer copied back as the replaying host
// does; a walk that makes every test DecodeBlock makes (room for the kind, a terminator, room for
// the header, the count within the room, 1 <= count <= 8, the reference in range, write requests
// stepped over, an unknown kind ended), each value copied with a copy of fixed size; then the
// program's own conversions, a compare with the device's last report (a changed one goes through
// the same LogReportChanges), and the same counting driver. What the program costs above this is
// the price of an append that any caller may call with any count, and of the link's state.

struct FloorState {
    uint8_t view[kLinkViewSize];
    DeviceReport report;                       // reused for every device, as the cycle's own
    DeviceReport previous[kDeviceCount + 1];   // the last report sent to each device
    int answer;     // which of Answers the host copies back next
    int alternate;  // as Alternate
};
FloorState Floor;

// The largest block the floor can append: every entry of the table with the longest read. The
// loader takes sizes -4..4, and 4 or 8 for real numbers, so no entry reads more than kMaxReadCount.
constexpr size_t kFloorBlockMost =
    (size_t)kDeviceCount * kControlCount * (kReadRequestHeader + kMaxReadCount) + kBlockTerminatorSize;

inline void FloorAppend(FloorState* f) {
    // The one fit test for the whole block (the compiler is free to make it once, at build time).
    if (kFloorBlockMost > sizeof f->view) return;
    uint8_t* at = f->view;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry* e = &MappingTable[d][i];
            if (e->sourceOffset == 0) continue;
            uint32_t count = (uint32_t)BytesReadBy(e->size);
            StoreField(at, kReadRequestKind);
            StoreField(at + 4, e->sourceOffset);
            StoreField(at + 8, count);
            StoreField(at + 12, ValueBufferReference(d, i));
            const uint64_t zero = 0;  // the longest data any entry reads, in one store
            memcpy(at + kReadRequestHeader, &zero, sizeof zero);
            at += kReadRequestHeader + count;
        }
    }
    StoreField(at, 0);
}

// |count| (1 to 8) bytes, each count a copy of its own fixed size.
inline void FloorCopy(uint8_t* to, const uint8_t* from, uint32_t count) {
    switch (count) {
    case 1: memcpy(to, from, 1); break;
    case 2: memcpy(to, from, 2); break;
    case 3: memcpy(to, from, 3); break;
    case 4: memcpy(to, from, 4); break;
    case 5: memcpy(to, from, 5); break;
    case 6: memcpy(to, from, 6); break;
    case 7: memcpy(to, from, 7); break;
    default: memcpy(to, from, 8); break;
    }
}

inline void FloorWalk(FloorState* f) {
    uint8_t* block = f->view;
    const size_t size = sizeof f->view;
    size_t at = 0;
    while (size - at >= sizeof(uint32_t)) {
        uint32_t kind = LoadField(block + at);
        if (kind == 0) return;
        size_t room = size - at;
        if (kind == kReadRequestKind) {
            if (room < kReadRequestHeader) return;
            uint32_t count = LoadField(block + at + 8);
            uint32_t position = LoadField(block + at + 12) - 1u - kControlCount;  // row 0 is no device
            if (count > room - kReadRequestHeader) return;
            if (count - 1u < kMaxReadCount && position < (uint32_t)(kDeviceCount * kControlCount)) {
                MappingEntry* e = &MappingTable[1 + position / kControlCount][position % kControlCount];
                FloorCopy(e->valueBuffer, block + at + kReadRequestHeader, count);
            }
            at += kReadRequestHeader + count;
        } else if (kind == kWriteRequestKind) {
            if (room < kWriteRequestHeader) return;
            uint32_t count = LoadField(block + at + 8);
            if (count > room - kWriteRequestHeader) return;
            at += kWriteRequestHeader + count;
        } else {
            StoreField(block + at, 0);
            return;
        }
    }
}

// Kept out of line so that a profiler can count its calls and instructions.
__attribute__((noinline)) void RunFloorCycle(FloorState* f) {
    FloorAppend(f);
    const Answer* a = &Answers[f->answer];
    memcpy(f->view, a->bytes, a->size);
    f->answer ^= f->alternate;
    FloorWalk(f);
    DeviceReport* r = &f->report;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        r->device = (uint8_t)d;
        ConvertAxes(d, r);
        ConvertButtonGroups(d, r);
        ConvertHats(d, r->pov);
        if (memcmp(r, &f->previous[d], sizeof *r) != 0) {
            LogReportChanges(d, r);
            f->previous[d] = *r;
        }
        kBareDriver.UpdateVJD((uint32_t)d, r);
    }
}

// Checks the floor against the client: the block it appends is byte for byte the one the client
// sent, and, with every value buffer cleared first so that each value must come through the
// floor's own walk, its reports on each answer are the client's. The change log and the value
// buffers are left holding answer 0's, as the client leaves them.
bool FloorMatchesClient() {
    memset(&Floor, 0, sizeof Floor);
    FloorAppend(&Floor);
    if (memcmp(Floor.view, Answers[0].sent, Answers[0].size) != 0) {
        fprintf(stderr, "the floor's block differs from the one the client sent\n");
        return false;
    }
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) memset(MappingTable[d][i].valueBuffer, 0, sizeof MappingTable[d][i].valueBuffer);
    }
    memcpy(&Floor.previous[1], ClientReports[0], sizeof ClientReports[0]);
    Floor.answer = 1;
    Floor.alternate = 1;
    for (int k : {1, 0}) {
        RunFloorCycle(&Floor);
        for (int d = 1; d <= kDeviceCount; ++d) {
            if (memcmp(&Floor.previous[d], &ClientReports[k][d - 1], sizeof(DeviceReport)) != 0) {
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
        state.SkipWithError("the floor's block or reports differ from the client's");
        return;
    }
    Floor.alternate = alternate;
    int before = BareReports;
    for (auto _ : state) {
        RunFloorCycle(&Floor);
        benchmark::ClobberMemory();
    }
    if (BareReports - before < 16 * (int)state.iterations()) state.SkipWithError("cycles did not run");
    UseTestFakes();
}

// --- whole poll ticks ---
// What the shell's poll tick does while the simulator is there and no box is up: the timing
// report told of the tick, the acquisition pass (its driver calls, then the cycle), the tray icon
// tended. Three ways: both options off, as a program without them runs; TimingReport=10; and
// TrayIcon=Yes with the icon added. The window is only a handle: the fakes keep no window state
// the tray needs.
const HWND kTickWindow = (HWND)(uintptr_t)0x7150;

void RunPollTick() {
    NotePollTick(kDefaultPollPeriod, 0);
    AcquisitionPass();
    TendTrayIcon(0, 1);
    WatchConfigurationCheck(kTickWindow);
}

// Puts the options in force as a load does (ApplyOptions in the shell), at run time, so neither
// feature's off state can be folded away when the program is linked.
void ApplyTickOptions(uint32_t timingReport, int trayIcon) {
    TimingReportPeriod = timingReport;
    TrayIcon = trayIcon;
    SetTimingReportPeriod(TimingReportPeriod);
    ApplyTrayIconSetting(kTickWindow);
}

// From the client's stand-ins on the unchanged data set, with the options given; false when the
// icon that TrayIcon asks for was not added.
bool UseTickStandIns(uint32_t timingReport, int trayIcon) {
    UseClientStandIns();
    Alternate = 0;
    ApplyTickOptions(timingReport, trayIcon);
    for (int n = 0; n < 2; ++n) {
        fake::AdvanceClock(50);
        RunPollTick();
    }
    return (fake::FindTrayIcon(kTickWindow, kTrayIconId) != nullptr) == (trayIcon != 0) && SummarizeLastPass().held == 0xFFFF;
}

void TimeTicks(benchmark::State& state, uint32_t timingReport, int trayIcon) {
    if (!UseTickStandIns(timingReport, trayIcon)) {
        state.SkipWithError("the tick's options did not take");
    } else {
        int before = BareReports;
        for (auto _ : state) {
            fake::AdvanceClock(50);
            RunPollTick();
        }
        if (BareReports - before < 16 * (int)state.iterations()) state.SkipWithError("ticks did not feed");
    }
    ApplyTickOptions(0, 0);
    UseTestFakes();
}

void BM_ClientUnchanged(benchmark::State& state) { TimeClient(state, 0); }
void BM_FloorUnchanged(benchmark::State& state) { TimeFloor(state, 0); }
void BM_ClientSomeChanging(benchmark::State& state) { TimeClient(state, 1); }
void BM_FloorSomeChanging(benchmark::State& state) { TimeFloor(state, 1); }
void BM_TickOptionsOff(benchmark::State& state) { TimeTicks(state, 0, 0); }
void BM_TickTimingReport(benchmark::State& state) { TimeTicks(state, 10, 0); }
void BM_TickTrayIcon(benchmark::State& state) { TimeTicks(state, 0, 1); }
BENCHMARK(BM_ClientUnchanged);
// Fixed counts for an instruction count under callgrind: the difference between the two runs is
// 1000 cycles' instructions, set-up cancelled out.
BENCHMARK(BM_ClientUnchanged)->Iterations(1000);
BENCHMARK(BM_ClientUnchanged)->Iterations(2000);
BENCHMARK(BM_FloorUnchanged);
BENCHMARK(BM_ClientSomeChanging);
BENCHMARK(BM_FloorSomeChanging);
BENCHMARK(BM_TickOptionsOff);
BENCHMARK(BM_TickTimingReport);
BENCHMARK(BM_TickTrayIcon);

// --- counts for a profiler ---
// With --profile-cycles=N the program runs N cycles (or ticks) of each kind below through
// functions kept out of line, for an instruction counter to count one at a time:
//   valgrind --tool=callgrind --toggle-collect='*Profile*Cycles*' bench_feeder --profile-cycles=N
// and each one's inclusive count over N is its count per cycle (bench/side_by_side.py does that
// and prints the table).

// Each sets its own data set or options, so no two have the same body for the linker to fold into
// one. A tick case puts its options in force inside, once for all N ticks.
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
__attribute__((noinline)) void ProfileTickOptionsOffCycles(int n) {
    ApplyTickOptions(0, 0);
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunPollTick();
    }
}
__attribute__((noinline)) void ProfileTickTimingReportCycles(int n) {
    ApplyTickOptions(10, 0);
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunPollTick();
    }
}
__attribute__((noinline)) void ProfileTickTrayIconCycles(int n) {
    ApplyTickOptions(0, 1);
    for (int k = 0; k < n; ++k) {
        fake::AdvanceClock(50);
        RunPollTick();
    }
}

int RunProfileCycles(int n) {
    UseClientStandIns();
    int before = BareReports;
    ProfileClientUnchangedCycles(n);
    ProfileClientSomeChangingCycles(n);
    bool ok = BareReports - before == 32 * n;
    UseTestFakes();

    UseClientStandIns();
    ok = FloorMatchesClient() && ok;
    before = BareReports;
    ProfileFloorUnchangedCycles(n);
    ProfileFloorSomeChangingCycles(n);
    ok = ok && BareReports - before == 32 * n;
    UseTestFakes();

    const struct {
        void (*run)(int);
        uint32_t timingReport;
        int trayIcon;
    } ticks[] = {{ProfileTickOptionsOffCycles, 0, 0}, {ProfileTickTimingReportCycles, 10, 0}, {ProfileTickTrayIconCycles, 0, 1}};
    for (const auto& t : ticks) {
        ok = UseTickStandIns(t.timingReport, t.trayIcon) && ok;
        before = BareReports;
        t.run(n);
        ok = ok && BareReports - before == 16 * n;
        ApplyTickOptions(0, 0);
        UseTestFakes();
    }
    printf("%d cycles of each: %s\n", n,
           ok ? "ran, the floor's block and reports the client's" : "did not run as expected");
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
    auto off = reporter.Times.find("BM_TickOptionsOff");
    for (const char* option : {"TimingReport", "TrayIcon"}) {
        auto on = reporter.Times.find(std::string("BM_Tick") + option);
        if (off != reporter.Times.end() && on != reporter.Times.end()) {
            printf("%s: CPU time per tick on / off: %.0f ns / %.0f ns, %+.0f ns\n", option, on->second, off->second,
                   on->second - off->second);
        }
    }
    return 0;
}
