// The inquiries a newer driver library exports besides the six: what a device has, who holds it,
// and whether the library and the driver are of one version. Answers come from the settings file
// as the driver's documentation describes them: for a device that is not there (a number outside
// 1..16, or status 3) GetVJDAxisExist answers FALSE and the counts and GetOwnerPid -1, the
// documented failure. Each call is journalled with what else it took or gave.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "standin.h"

namespace {

bool DeviceThere(uint32_t device) { return ValidDevice(device) && CurrentSettings()->status[device] != kDeviceMissing; }

int32_t JournalCount(const char* function, uint32_t device, int32_t result) {
    char deviceText[16], resultText[16];
    snprintf(deviceText, sizeof deviceText, "%u", (unsigned)device);
    snprintf(resultText, sizeof resultText, "%ld", (long)result);
    AppendJournal(function, deviceText, resultText, NULL);
    return result;
}

int32_t AnswerCount(const char* function, uint32_t device, const int32_t* counts) {
    return JournalCount(function, device, DeviceThere(device) ? counts[device] : -1);
}

}  // namespace

STANDIN_EXPORT BOOL DRIVER_CALL GetVJDAxisExist(uint32_t device, uint32_t usage) {
    BOOL result = DeviceThere(device) && usage >= 0x30 && usage <= 0x37 &&
                  ((CurrentSettings()->axes[device] >> (usage - 0x30)) & 1u);
    char deviceText[16], resultText[16], usageText[16];
    snprintf(deviceText, sizeof deviceText, "%u", (unsigned)device);
    snprintf(resultText, sizeof resultText, "%d", result);
    snprintf(usageText, sizeof usageText, "0x%X", (unsigned)usage);
    AppendJournal("GetVJDAxisExist", deviceText, resultText, NULL, usageText);
    return result;
}

STANDIN_EXPORT int32_t DRIVER_CALL GetVJDButtonNumber(uint32_t device) {
    return AnswerCount("GetVJDButtonNumber", device, CurrentSettings()->buttons);
}

STANDIN_EXPORT int32_t DRIVER_CALL GetVJDDiscPovNumber(uint32_t device) {
    return AnswerCount("GetVJDDiscPovNumber", device, CurrentSettings()->fourWayHats);
}

STANDIN_EXPORT int32_t DRIVER_CALL GetVJDContPovNumber(uint32_t device) {
    return AnswerCount("GetVJDContPovNumber", device, CurrentSettings()->continuousHats);
}

// The owner: this process for a device it holds; for a status 2 the settings force, the process
// they name; for a device whose holding is the machine's (status 1 in the settings), the process
// that holds it; no owner known (-1) otherwise.
STANDIN_EXPORT int32_t DRIVER_CALL GetOwnerPid(uint32_t device) {
    int32_t owner = -1;
    uint32_t pid = 0;
    int holder = DeviceHolder(device, &pid);
    if (holder == kHeldByCaller) {
        owner = (int32_t)pid;
    } else if (DeviceThere(device) && CurrentSettings()->status[device] == kDeviceBusy) {
        owner = CurrentSettings()->owner[device];
    } else if (DeviceThere(device) && CurrentSettings()->status[device] == kDeviceFree && holder == kHeldByOther) {
        owner = (int32_t)pid;
    }
    return JournalCount("GetOwnerPid", device, owner);
}

STANDIN_EXPORT BOOL DRIVER_CALL DriverMatch(WORD* libraryVersion, WORD* driverVersion) {
    const StandinSettings* settings = CurrentSettings();
    if (libraryVersion != NULL) *libraryVersion = (WORD)settings->libraryVersion;
    if (driverVersion != NULL) *driverVersion = (WORD)settings->driverVersion;
    BOOL result = settings->libraryVersion == settings->driverVersion;
    char resultText[16], versions[32];
    snprintf(resultText, sizeof resultText, "%d", result);
    snprintf(versions, sizeof versions, "0x%04X 0x%04X", (unsigned)settings->libraryVersion,
             (unsigned)settings->driverVersion);
    AppendJournal("DriverMatch", "-", resultText, NULL, versions);
    return result;
}
