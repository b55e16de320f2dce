// The poll-and-feed cycle: one exchange with the simulator reads every configured offset, then
// each configured device gets its report built, sent to the driver and passed to the change log.
#include "config/config.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "simlink/simlink.h"

int CycleGuard;
uint32_t LastCycleTime;
uint16_t PrimedMask;

namespace {

const uint32_t kCycleSpacing = 25;  // milliseconds between the starts of two cycles, at least

// Reused for every device of every cycle; the fields no control feeds stay zero for the run.
DeviceReport FeedReport;

// The reads of the table in force, laid out once per load: a request per entry in use, devices
// ascending and controls in index order, so a block always lists the same reads in the same order.
PreparedBlock Reads;
int ReadsReady;             // set once Reads has been laid out
uint32_t ReadsLoad;         // MappingTableLoads when it was
uint16_t ReadsMask;         // ConfiguredMask when it was

// Lays the reads out again when a load has rebuilt the table or a device has come in since.
void PrepareReads(void) {
    if (ReadsReady && ReadsLoad == MappingTableLoads && ReadsMask == ConfiguredMask) return;
    ClearPreparedBlock(&Reads);
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry* entry = &MappingTable[d][i];
            if (entry->sourceOffset == 0) continue;
            uint32_t count = (uint32_t)(entry->size < 0 ? -entry->size : entry->size);
            PrepareReadRequest(&Reads, entry->sourceOffset, count, ValueBufferReference(d, i));
        }
    }
    ReadsReady = 1;
    ReadsLoad = MappingTableLoads;
    ReadsMask = ConfiguredMask;
}

void BuildReport(int d) {
    FeedReport.device = (uint8_t)d;
    ConvertAxes(d, &FeedReport);
    ConvertButtonGroups(d, &FeedReport);
    ConvertHats(d, FeedReport.pov);
}

// Builds, sends and logs device d's report. The driver's answers are not looked at: a device
// this program does not hold is fed all the same, so its report is ready the moment it is held.
void FeedDevice(int d) {
    uint16_t bit = (uint16_t)(1u << (d - 1));
    int primed = (PrimedMask & bit) != 0;
    BuildReport(d);
    if (!primed) {
        DriverInUse()->ResetVJD((uint32_t)d);
        PrimedMask = (uint16_t)(PrimedMask | bit);
    }
    DriverInUse()->UpdateVJD((uint32_t)d, &FeedReport);
    LogReportChanges(d, &FeedReport);
}

}  // namespace

// Runs one cycle unless one is running already (an error box inside the exchange dispatches
// timer ticks on this same thread) or the last one began less than 25 ms ago. Reads, feeds and
// logs every configured device; failures of the exchange have been reported where they happened.
void RunFeedCycle(void) {
    if (CycleGuard) return;
    CycleGuard = 1;
    uint32_t elapsed = ReadClock();
    if ((uint32_t)(elapsed - LastCycleTime) < kCycleSpacing) {
        CycleGuard = 0;
        return;
    }
    LastCycleTime = elapsed;

    PrepareReads();
    ProcessPreparedBlock(&Reads);
    for (int d = 1; d <= kDeviceCount; ++d) {
        if ((ConfiguredMask >> (d - 1)) & 1u) FeedDevice(d);
    }
    CycleGuard = 0;
}
