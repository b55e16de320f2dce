// Device acquisition: on every poll tick each configured device is made sure to be held by this
// program. Nothing the driver says is cached between passes, so a device another feeder gives up,
// or a driver enabled later, is taken by the next pass without further ado. What the device's
// record remembers only tells what the last pass found and keeps the driver's findings from
// repeating: a device's shortcomings are said when it is taken and when a reload changes what it
// is fed, its owner when first seen, the versions once.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "feeder/capabilities.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_line.h"

DeviceState DeviceStates[kDeviceCount + 1];
int32_t DriverEnabledFlag = 1;

namespace {

char AcquireText[kLogTextSize];

int VersionsChecked;     // DriverMatch is asked once a run
uint32_t CheckedLoads;   // MappingTableLoads at the last pass

// A full path of any length Windows allows for a program would not fit; its file name, the
// part logged, nearly always does, and a path cut short is reported as a name not to be had.
char OwnerPath[1024];

// One line for the run when the library and the driver differ in version; a library that cannot
// tell says nothing.
void CheckDriverVersions(const DriverTable* driver) {
    VersionsChecked = 1;
    if (driver->DriverMatch == nullptr) return;
    WORD libraryVersion = 0, driverVersion = 0;
    if (driver->DriverMatch(&libraryVersion, &driverVersion)) return;
    FormatDriverVersionsText(AcquireText, sizeof AcquireText, libraryVersion, driverVersion);
    LogLine(AcquireText);
}

// Says who holds |device| when another feeder does: once for each owner, not at every pass. A
// driver that cannot tell (a negative answer; 0 is no program's process either) says nothing.
void SayDeviceOwner(const DriverTable* driver, int device) {
    if (driver->GetOwnerPid == nullptr) return;
    int32_t pid = driver->GetOwnerPid((uint32_t)device);
    if (pid <= 0 || pid == DeviceStates[device].ownerSaid) return;
    DeviceStates[device].ownerSaid = pid;
    DWORD error = 0;
    const char* name = ReadProgramName(pid, OwnerPath, sizeof OwnerPath, &error);
    FormatDeviceOwnerText(AcquireText, sizeof AcquireText, device, pid, name, error);
    LogLine(AcquireText);
}

// Logs a line for each key of |device| the device cannot take.
void CheckDeviceCapabilities(int device) {
    JoystickCapabilities capabilities;
    ReadDeviceCapabilities(DriverInUse(), device, &capabilities);
    CapabilityMismatch mismatches[kControlCount];
    int count = CompareDeviceCapabilities(device, &capabilities, mismatches);
    for (int i = 0; i < count; ++i) {
        FormatCapabilityMismatch(AcquireText, sizeof AcquireText, device, &capabilities, &mismatches[i]);
        LogLine(AcquireText);
    }
}

// After |device|'s acquisition in a pass, given whether the pass before held it: a device taken
// now (first, or again after it was lost) is checked against its configuration, and so is one held
// on whose demand a reload changed.
void NoteHolding(int device, int heldBefore) {
    DeviceState* state = &DeviceStates[device];
    if (state->acquired != 1) return;
    int taken = !heldBefore;
    if (!taken && CheckedLoads == MappingTableLoads) return;
    DeviceDemand demand;
    ReadDeviceDemand(device, &demand);
    if (!taken && memcmp(&demand, &state->checked, sizeof demand) == 0) return;
    state->checked = demand;
    CheckDeviceCapabilities(device);
}

}  // namespace

// Makes sure |device| is held by this program. Returns 1 when it is, 0 when it is not (a line
// says why), -1 when the driver is not enabled (said once per run).
int32_t AcquireDevice(int device) {
    const DriverTable* driver = DriverInUse();
    DeviceState* state = &DeviceStates[device];
    state->status = kDeviceNotAsked;
    if (!driver->vJoyEnabled()) {
        if (DriverEnabledFlag) {
            // A library that did not load is why: say so first, in the user's terms.
            if (DriverLoadError != 0) {
                FormatDriverLoadErrorText(AcquireText, sizeof AcquireText, DriverLoadError, DriverMissingFunction);
                LogLine(AcquireText);
            }
            LogLine(kDriverNotEnabledText);
            DriverEnabledFlag = 0;
        }
        return -1;
    }
    if (!VersionsChecked) CheckDriverVersions(driver);
    int32_t status = driver->GetVJDStatus((uint32_t)device);
    state->status = status;
    if (status != kDeviceBusy) state->ownerSaid = 0;  // a later owner is news again
    if (FormatDeviceStatusText(AcquireText, sizeof AcquireText, device, status) > 0) LogLine(AcquireText);
    switch (status) {
    case kDeviceFree:
    case kDeviceOwned:
        if (driver->AcquireVJD((uint32_t)device)) return 1;
        FormatAcquireFailedText(AcquireText, sizeof AcquireText, device);
        LogLine(AcquireText);
        return 0;
    case kDeviceBusy:
        SayDeviceOwner(driver, device);
        return 0;
    default:
        return 0;
    }
}

// Takes up every configured device afresh, keeping in its record what the driver said; a device
// not configured is left as not held. Then runs the cycle if any device is held, or kept while the
// driver is not enabled. A device held is checked against its configuration before its report goes
// out.
void AcquisitionPass(void) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        DeviceState* state = &DeviceStates[d];
        int heldBefore = state->acquired == 1;
        if (!((ConfiguredMask >> (d - 1)) & 1u)) {
            state->acquired = 0;
            state->status = kDeviceNotAsked;
            continue;
        }
        state->acquired = AcquireDevice(d);
        NoteHolding(d, heldBefore);
    }
    CheckedLoads = MappingTableLoads;
    if (AcquiredMask() != 0) RunFeedCycle();
}

uint16_t AcquiredMask(void) {
    uint16_t mask = 0;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (DeviceStates[d].acquired != 0) mask = (uint16_t)(mask | (1u << (d - 1)));
    }
    return mask;
}

PassOutcome SummarizeLastPass(void) {
    PassOutcome outcome = {};
    for (int d = 1; d <= kDeviceCount; ++d) {
        const DeviceState* state = &DeviceStates[d];
        uint16_t bit = (uint16_t)(1u << (d - 1));
        if (state->acquired == 1) outcome.held = (uint16_t)(outcome.held | bit);
        if (state->acquired == 0 && state->status == kDeviceBusy) outcome.busy = (uint16_t)(outcome.busy | bit);
        if (state->acquired < 0) outcome.driverOff = 1;
    }
    return outcome;
}

// Gives every device of the acquired mask back to the driver. The records are kept: shutdown runs
// twice on a normal close, and each run gives back the same devices.
void RelinquishDevices(void) {
    uint16_t acquired = AcquiredMask();
    for (int d = 1; d <= kDeviceCount; ++d) {
        if ((acquired >> (d - 1)) & 1u) DriverInUse()->RelinquishVJD((uint32_t)d);
    }
}
