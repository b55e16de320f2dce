// The driver's side of a check: what each device the configuration feeds is to the driver, asked
// through the program's own comparison, so the checker says what the program will log. The driver
// keeps one owner per device for the whole machine, so a checker run while the program feeds sees
// the program's devices held by another process: by the program that reads the file checked, they
// are fed as configured.
#include <cstring>

#include "check/check.h"
#include "config/paths.h"
#include "log/log.h"
#include "log/log_line.h"
#include "platform/ascii.h"

namespace {

// Whether two paths name the same file as Windows compares paths: letters without regard to
// case, '/' as '\\'. Bytes outside ASCII are compared as they stand.
bool SamePath(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a == '/' ? '\\' : AsciiLower(*a);
        char y = *b == '/' ? '\\' : AsciiLower(*b);
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// Whether the program at |program| (a full path) reads the configuration at |ini|: the program
// names its configuration after itself, its path up to the extension and ".ini" (paths.h), so
// Quillmere.exe reads the Quillmere.ini beside it and a copy in another folder reads another file.
bool ReadsConfiguration(const char* program, const char* ini) {
    size_t name = FileNameStart(program);
    const char* dot = strrchr(program + name, '.');
    if (dot == nullptr) return false;  // the program finds no base name, and reads no file
    size_t base = (size_t)(dot - program);
    char read[kPathSize];
    if (base + sizeof ".ini" > sizeof read) return false;
    memcpy(read, program, base);
    memcpy(read + base, ".ini", sizeof ".ini");
    return SamePath(read, ini);
}

void AskDevice(const DriverTable* driver, int device, const char* ini, DriverDeviceReport* report) {
    report->device = device;
    report->status = driver->GetVJDStatus((uint32_t)device);
    report->ownerPid = 0;
    report->ownerError = 0;
    report->fedByProgram = 0;
    report->capabilities = JoystickCapabilities{};
    if (report->status == kDeviceBusy && driver->GetOwnerPid != nullptr) {
        int32_t pid = driver->GetOwnerPid((uint32_t)device);
        if (pid > 0) {
            report->ownerPid = pid;
            static char path[1024];
            DWORD error = 0;
            const char* name = ReadProgramName(pid, path, sizeof path, &error);
            if (name != nullptr) report->ownerName = name;
            report->ownerError = error;
            report->fedByProgram = name != nullptr && ReadsConfiguration(path, ini);
        }
    }
    if (report->status == kDeviceMissing) return;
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
            AskDevice(driver, d, result->path.c_str(), device);
            if ((device->status == kDeviceBusy && !device->fedByProgram) || device->status == kDeviceMissing ||
                !device->findings.empty()) {
                wrong = 1;
            }
        }
    }
    if (wrong && result->exitCode == 0) result->exitCode = 1;
}
