// The poll-and-feed cycle: one exchange with the simulator reads every configured offset, then
// each configured device gets its report built, sent to the driver and passed to the change log.
#include "config/config.h"
#include "config/settings.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/timing_report.h"
#include "simlink/simlink.h"

uint32_t LastCycleTime;
uint32_t CycleSpacing = kDefaultPollPeriod / 2;

namespace {

// Set while a cycle runs: a box inside its exchange dispatches timer ticks on this same thread.
int CycleGuard;

// Reused for every device of every cycle; the fields no control feeds stay zero for the run.
DeviceReport FeedReport;

// Set while the simulator is away: each device gets its last report again instead of a new one.
int ReportsHeld;

void BuildReport(int d) {
    FeedReport.device = (uint8_t)d;
    ConvertAxes(d, &FeedReport);
    ConvertButtonGroups(d, &FeedReport);
    ConvertHats(d, FeedReport.pov);
}

// Builds, sends and logs device d's report. The driver's answers are not looked at: a device
// this program does not hold is fed all the same, so its report is ready the moment it is held.
void FeedDevice(int d) {
    DeviceState* state = &DeviceStates[d];
    int primed = state->primed;
    BuildReport(d);
    // Only the driver's own calls are timed: the change log's console write beside them costs
    // far more and is not the driver's.
    int64_t begun = BeginTimedSpan();
    if (!primed) {
        DriverInUse()->ResetVJD((uint32_t)d);
        state->primed = 1;
    }
    DriverInUse()->UpdateVJD((uint32_t)d, &FeedReport);
    EndDriverSpan(begun);
    LogReportChanges(d, &FeedReport);
}

// While the simulator is gone (followed), each device that has had a report gets that report
// again: the values stay where the simulator left them, whatever a reload has done to the value
// buffers meanwhile. A device with no report yet gets none until the simulator is there.
void RefeedDevice(int d) {
    if (!DeviceStates[d].primed) return;
    FeedReport = DeviceStates[d].lastReport;  // the driver's call takes a writable record
    int64_t begun = BeginTimedSpan();
    DriverInUse()->UpdateVJD((uint32_t)d, &FeedReport);
    EndDriverSpan(begun);
}

}  // namespace

void AppendReads(void) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry* entry = &MappingTable[d][i];
            if (entry->sourceOffset == 0) continue;
            AppendReadRequest(entry->sourceOffset, (uint32_t)BytesReadBy(entry->size), ValueBufferReference(d, i));
        }
    }
}

void HoldReports(int hold) { ReportsHeld = hold; }

// Runs one cycle unless one is running already (an error box inside the exchange dispatches
// timer ticks on this same thread) or the last one began less than CycleSpacing (half the poll
// period, on the fine clock) ago, so that ticks bunched up behind a slow one do not poll twice.
// Reads, feeds and logs every configured device; failures of the exchange have been reported
// where they happened.
void RunFeedCycle(void) {
    if (CycleGuard) return;
    CycleGuard = 1;
    uint32_t elapsed = ReadFineClock();
    if ((uint32_t)(elapsed - LastCycleTime) < CycleSpacing) {
        CycleGuard = 0;
        return;
    }
    LastCycleTime = elapsed;
    NoteCycleStart();

    AppendReads();          // appends nothing while the link is closed
    ProcessRequestBlock();  // sends nothing then either
    // The shell holds the reports while the simulator is away; this very exchange may have been
    // the one whose failed send found its window gone.
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        if (ReportsHeld) {
            RefeedDevice(d);
        } else {
            FeedDevice(d);
        }
    }
    NoteCycleEnd();
    CycleGuard = 0;
}
