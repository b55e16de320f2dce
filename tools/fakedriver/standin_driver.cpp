// The six exported functions of the stand-in driver library. Answers come from the settings
// file, re-read at every vJoyEnabled so a test can change them while the program runs; holding is
// modelled only as far as a feeder sees it: a free device that this process acquires reports
// status 0 until it is given back.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "feeder/driver.h"
#include "standin.h"

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

// Declared from the program's own list of the driver's functions, so an export that drifts from
// what the program calls through its driver table fails to build here instead of misbehaving
// under Wine.
#define STANDIN_DECLARATION(name, ...) STANDIN_EXPORT name##Function name;
DRIVER_FUNCTIONS(STANDIN_DECLARATION)
#undef STANDIN_DECLARATION

namespace {

StandinSettings Settings;
int SettingsRead;
bool Held[kStandinDevices + 1];

void EnsureSettings() {
    if (!SettingsRead) {
        ReadSettings(&Settings);
        SettingsRead = 1;
    }
}

bool ValidDevice(uint32_t device) { return device >= 1 && device <= kStandinDevices; }

void JournalCall(const char* function, uint32_t device, long result, const uint8_t* report) {
    char deviceText[16];
    char resultText[16];
    snprintf(deviceText, sizeof deviceText, "%u", (unsigned)device);
    snprintf(resultText, sizeof resultText, "%ld", result);
    AppendJournal(function, deviceText, resultText, report);
}

}  // namespace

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
    int32_t status = 3;
    if (ValidDevice(device)) {
        status = Settings.status[device];
        if (status == 1 && Held[device]) status = 0;
    }
    JournalCall("GetVJDStatus", device, status, NULL);
    return status;
}

STANDIN_EXPORT BOOL DRIVER_CALL AcquireVJD(uint32_t device) {
    EnsureSettings();
    BOOL result = FALSE;
    if (ValidDevice(device) && Settings.acquire[device] &&
        (Settings.status[device] == 0 || Settings.status[device] == 1)) {
        Held[device] = true;
        result = TRUE;
    }
    JournalCall("AcquireVJD", device, result, NULL);
    return result;
}

STANDIN_EXPORT void DRIVER_CALL RelinquishVJD(uint32_t device) {
    if (ValidDevice(device)) Held[device] = false;
    char deviceText[16];
    snprintf(deviceText, sizeof deviceText, "%u", (unsigned)device);
    AppendJournal("RelinquishVJD", deviceText, "-", NULL);
}

STANDIN_EXPORT BOOL DRIVER_CALL ResetVJD(uint32_t device) {
    BOOL result = ValidDevice(device) ? TRUE : FALSE;
    JournalCall("ResetVJD", device, result, NULL);
    return result;
}

STANDIN_EXPORT BOOL DRIVER_CALL UpdateVJD(uint32_t device, void* report) {
    BOOL result = ValidDevice(device) && report != NULL ? TRUE : FALSE;
    JournalCall("UpdateVJD", device, result, report ? (const uint8_t*)report : NULL);
    return result;
}
