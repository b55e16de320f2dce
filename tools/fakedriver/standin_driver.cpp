// The six functions every driver library exports, those the program cannot do without. Answers
// come from the settings file, re-read at every vJoyEnabled so a test can change them while the
// program runs. Holding is the machine's, as the real driver keeps it (standin_holding.cpp): a free
// device one process acquires is status 0 to it and 2 (another feeder) to every other process
// until it is given back or its owner ends, and only its owner's reports are taken. A status the
// settings force is answered as it stands. The inquiries of newer libraries are in
// standin_inquiries.cpp, which the build of an older library leaves out.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "standin.h"

namespace {

StandinSettings Settings;
int SettingsRead;

void EnsureSettings() {
    if (!SettingsRead) {
        ReadSettings(&Settings);
        SettingsRead = 1;
    }
}

void JournalCall(const char* function, uint32_t device, long result, const uint8_t* report) {
    char deviceText[16];
    char resultText[16];
    snprintf(deviceText, sizeof deviceText, "%u", (unsigned)device);
    snprintf(resultText, sizeof resultText, "%ld", result);
    AppendJournal(function, deviceText, resultText, report);
}

}  // namespace

StandinSettings* CurrentSettings(void) {
    EnsureSettings();
    return &Settings;
}

bool ValidDevice(uint32_t device) { return device >= 1 && device <= kStandinDevices; }

STANDIN_EXPORT BOOL DRIVER_CALL vJoyEnabled(void) {
    ReadSettings(&Settings);
    SettingsRead = 1;
    BOOL result = Settings.enabled ? TRUE : FALSE;
    char resultText[16];
    snprintf(resultText, sizeof resultText, "%d", result);
    AppendJournal("vJoyEnabled", "-", resultText, NULL);
    return result;
}

STANDIN_EXPORT int32_t DRIVER_CALL GetVJDStatus(uint32_t device) {
    EnsureSettings();
    int32_t status = kDeviceMissing;
    if (ValidDevice(device)) {
        status = Settings.status[device];
        uint32_t owner = 0;
        if (status == kDeviceFree) {
            int holder = DeviceHolder(device, &owner);
            if (holder == kHeldByCaller) status = kDeviceOwned;
            if (holder == kHeldByOther) status = kDeviceBusy;
        }
    }
    JournalCall("GetVJDStatus", device, status, NULL);
    return status;
}

STANDIN_EXPORT BOOL DRIVER_CALL AcquireVJD(uint32_t device) {
    EnsureSettings();
    BOOL result = FALSE;
    if (ValidDevice(device) && Settings.acquire[device] &&
        (Settings.status[device] == kDeviceOwned || Settings.status[device] == kDeviceFree)) {
        // A status of 0 the settings force says the caller holds it already.
        result = TakeDevice(device) || Settings.status[device] == kDeviceOwned ? TRUE : FALSE;
    }
    JournalCall("AcquireVJD", device, result, NULL);
    return result;
}

STANDIN_EXPORT void DRIVER_CALL RelinquishVJD(uint32_t device) {
    GiveBackDevice(device);
    char deviceText[16];
    snprintf(deviceText, sizeof deviceText, "%u", (unsigned)device);
    AppendJournal("RelinquishVJD", deviceText, "-", NULL);
}

STANDIN_EXPORT BOOL DRIVER_CALL ResetVJD(uint32_t device) {
    BOOL result = HoldsDevice(device) ? TRUE : FALSE;
    JournalCall("ResetVJD", device, result, NULL);
    return result;
}

STANDIN_EXPORT BOOL DRIVER_CALL UpdateVJD(uint32_t device, void* report) {
    BOOL result = HoldsDevice(device) && report != NULL ? TRUE : FALSE;
    JournalCall("UpdateVJD", device, result, report ? (const uint8_t*)report : NULL);
    return result;
}
