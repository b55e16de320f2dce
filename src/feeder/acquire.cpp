// Device acquisition: on every poll tick each configured device is made sure to be held by this
// program. Nothing the driver says is cached between passes, so a device another feeder gives up,
// or a driver enabled later, is taken by the next pass without further ado. What is remembered
// only keeps the driver's findings from repeating: a device's shortcomings are said when it is
// taken and when a reload changes what it is fed, its owner when first seen, the versions once.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "feeder/capabilities.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_line.h"

uint16_t AcquiredMask;
int32_t DriverEnabledFlag = 1;
PassOutcome LastPass;

namespace {

enum {
    kStatusOwned = 0,
    kStatusFree = 1,
    kStatusBusy = 2,
    kStatusMissing = 3,
};

char AcquireText[kLogTextSize];

int VersionsChecked;                     // DriverMatch is asked once a run
int32_t OwnerSaid[kDeviceCount + 1];     // the owner last logged per device; 0: none
uint16_t HeldMask;                       // bit d-1: device d was held after the last pass
DeviceDemand CheckedDemand[kDeviceCount + 1];  // what each held device was checked against
uint32_t CheckedLoads;                   // MappingTableLoads at the last pass

// A full path of any length Windows allows for a program would not fit; its file name, the
// part logged, nearly always does, and a path cut short is reported as a name not to be had.
char OwnerPath[1024];

void LogDeviceMessage(const char* format, int device) {
    snprintf(AcquireText, sizeof AcquireText, format, device);
    LogLine(AcquireText);
}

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
    if (pid <= 0 || pid == OwnerSaid[device]) return;
    OwnerSaid[device] = pid;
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

// After |device|'s acquisition in a pass: a device taken now (first, or again after it was lost)
// is checked against its configuration, and so is one held on whose demand a reload changed.
void NoteHolding(int device, int held) {
    uint16_t bit = (uint16_t)(1u << (device - 1));
    if (!held) {
        HeldMask = (uint16_t)(HeldMask & ~bit);
        return;
    }
    int taken = !(HeldMask & bit);
    HeldMask = (uint16_t)(HeldMask | bit);
    if (!taken && CheckedLoads == MappingTableLoads) return;
    DeviceDemand demand;
    ReadDeviceDemand(device, &demand);
    if (!taken && memcmp(&demand, &CheckedDemand[device], sizeof demand) == 0) return;
    CheckedDemand[device] = demand;
    CheckDeviceCapabilities(device);
}

}  // namespace

// Makes sure |device| is held by this program. Returns 1 when it is, 0 when it is not (a line
// says why), -1 when the driver is not enabled (said once per run).
int32_t AcquireDevice(int device) {
    const DriverTable* driver = DriverInUse();
    if (!driver->vJoyEnabled()) {
        if (DriverEnabledFlag) {
            // A library that did not load is why: say so first, in the user's terms.
            if (DriverLoadError != 0) {
                FormatDriverLoadError(AcquireText, sizeof AcquireText, DriverLoadError, DriverMissingFunction);
                LogLine(AcquireText);
            }
            LogLine("Function vJoyEnabled Failed - make sure that vJoy is installed and enabled");
            DriverEnabledFlag = 0;
        }
        return -1;
    }
    if (!VersionsChecked) CheckDriverVersions(driver);
    int32_t status = driver->GetVJDStatus((uint32_t)device);
    if (status != kStatusBusy) OwnerSaid[device] = 0;  // a later owner is news again
    switch (status) {
    case kStatusFree:
        LogDeviceMessage("vJoy device %d is free", device);
        [[fallthrough]];
    case kStatusOwned:
        if (driver->AcquireVJD((uint32_t)device)) return 1;
        LogDeviceMessage("Failed to acquire vJoy device number %d", device);
        return 0;
    case kStatusBusy:
        LastPass.busy = (uint16_t)(LastPass.busy | (1u << (device - 1)));
        LogDeviceMessage("vJoy device %d is already owned by another feeder\nCannot continue", device);
        SayDeviceOwner(driver, device);
        return 0;
    case kStatusMissing:
        LogDeviceMessage("vJoy device %d is not installed or disabled\nCannot continue", device);
        return 0;
    default:
        LogDeviceMessage("vJoy device %d general error\nCannot continue", device);
        return 0;
    }
}

// Rebuilds the acquired mask from the configured devices, dropping only those that could not be
// acquired (a disabled driver keeps them all), then runs the cycle if any device is left. A device
// held is checked against its configuration before its report goes out.
void AcquisitionPass(void) {
    AcquiredMask = ConfiguredMask;
    LastPass = PassOutcome{};
    for (int d = 1; d <= kDeviceCount; ++d) {
        uint16_t bit = (uint16_t)(1u << (d - 1));
        if (!(AcquiredMask & bit)) continue;
        int32_t held = AcquireDevice(d);
        if (held == 0) AcquiredMask = (uint16_t)(AcquiredMask & ~bit);
        if (held == 1) LastPass.held = (uint16_t)(LastPass.held | bit);
        if (held < 0) LastPass.driverOff = 1;
        NoteHolding(d, held == 1);
    }
    CheckedLoads = MappingTableLoads;
    if (AcquiredMask != 0) RunFeedCycle();
}

// Gives every device of the acquired mask back to the driver. The mask is kept: shutdown runs
// twice on a normal close, and each run gives back the same devices.
void RelinquishDevices(void) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        if ((AcquiredMask >> (d - 1)) & 1u) DriverInUse()->RelinquishVJD((uint32_t)d);
    }
}
