// Device acquisition: on every poll tick each configured device is made sure to be held by this
// program. Nothing is remembered between passes, so a device another feeder gives up, or a driver
// enabled later, is taken by the next pass without further ado.
#include <cstdio>

#include "config/config.h"
#include "feeder/feeder.h"
#include "log/log.h"

uint16_t AcquiredMask;
int32_t DriverEnabledFlag = 1;

namespace {

enum {
    kStatusOwned = 0,
    kStatusFree = 1,
    kStatusBusy = 2,
    kStatusMissing = 3,
};

char AcquireText[256];

void LogDeviceMessage(const char* format, int device) {
    snprintf(AcquireText, sizeof AcquireText, format, device);
    LogLine(AcquireText);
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
    int32_t status = driver->GetVJDStatus((uint32_t)device);
    switch (status) {
    case kStatusFree:
        LogDeviceMessage("vJoy device %d is free", device);
        [[fallthrough]];
    case kStatusOwned:
        if (driver->AcquireVJD((uint32_t)device)) return 1;
        LogDeviceMessage("Failed to acquire vJoy device number %d", device);
        return 0;
    case kStatusBusy:
        LogDeviceMessage("vJoy device %d is already owned by another feeder\nCannot continue", device);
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
// acquired (a disabled driver keeps them all), then runs the cycle if any device is left.
void AcquisitionPass(void) {
    AcquiredMask = ConfiguredMask;
    for (int d = 1; d <= kDeviceCount; ++d) {
        uint16_t bit = (uint16_t)(1u << (d - 1));
        if ((AcquiredMask & bit) && AcquireDevice(d) == 0) AcquiredMask = (uint16_t)(AcquiredMask & ~bit);
    }
    if (AcquiredMask != 0) RunFeedCycle();
}

// Gives every device of the acquired mask back to the driver. The mask is kept: shutdown runs
// twice on a normal close, and each run gives back the same devices.
void RelinquishDevices(void) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        if ((AcquiredMask >> (d - 1)) & 1u) DriverInUse()->RelinquishVJD((uint32_t)d);
    }
}
