// The driver's side of a check: what each device the configuration feeds is to the driver, asked
// through the program's own comparison, so the checker says what the program will log.
#include <cstring>

#include "check/check.h"
#include "log/log.h"
#include "log/log_line.h"

namespace {

enum { kStatusFree = 1, kStatusBusy = 2, kStatusMissing = 3 };

void AskDevice(const DriverTable* driver, int device, DriverDeviceReport* report) {
    report->device = device;
    report->status = driver->GetVJDStatus((uint32_t)device);
    report->ownerPid = 0;
    report->ownerError = 0;
    report->capabilities = JoystickCapabilities{};
    if (report->status == kStatusBusy && driver->GetOwnerPid != nullptr) {
        int32_t pid = driver->GetOwnerPid((uint32_t)device);
        if (pid > 0) {
            report->ownerPid = pid;
            static char path[1024];
            DWORD error = 0;
            const char* name = ReadProgramName(pid, path, sizeof path, &error);
            if (name != nullptr) report->ownerName = name;
            report->ownerError = error;
        }
    }
    if (report->status == kStatusMissing) return;
    ReadDeviceCapabilities(driver, device, &report->capabilities);
    CapabilityMismatch mismatches[kControlCount];
    int count = CompareDeviceCapabilities(device, &report->capabilities, mismatches);
    for (int i = 0; i < count; ++i) {
        char line[kLogTextSize];
        FormatCapabilityMismatch(line, sizeof line, device, &report->capabilities, &mismatches[i]);
        report->findings.push_back(line);
    }
}

}  // namespace

void AskDriver(const DriverTable* driver, const char* notAsked, CheckResult* result) {
    DriverReport* report = &result->driver;
    *report = DriverReport{};
    if (!result->readable) return;
    if (driver == nullptr) {
        report->notAsked = notAsked;
        return;
    }
    report->asked = 1;
    report->enabled = driver->vJoyEnabled() ? 1 : 0;
    int wrong = !report->enabled;
    if (report->enabled) {
        if (driver->DriverMatch != nullptr) {
            WORD library = 0, driverVersion = 0;
            report->versionsMatch = driver->DriverMatch(&library, &driverVersion) ? 1 : 0;
            report->versionsKnown = 1;
            report->libraryVersion = library;
            report->driverVersion = driverVersion;
            if (!report->versionsMatch) wrong = 1;
        }
        for (int d = 1; d <= kDeviceCount; ++d) {
            if (!((result->configuredMask >> (d - 1)) & 1u)) continue;
            report->devices.emplace_back();
            DriverDeviceReport* device = &report->devices.back();
            AskDevice(driver, d, device);
            if (device->status == kStatusBusy || device->status == kStatusMissing || !device->findings.empty()) {
                wrong = 1;
            }
        }
    }
    if (wrong && result->exitCode == 0) result->exitCode = 1;
}
