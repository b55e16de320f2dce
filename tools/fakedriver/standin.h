// Shared pieces of the stand-in driver: its settings, read from a file beside the library, and
// the journal it appends every call to.
#pragma once

#include <cstdint>

#include "feeder/driver.h"

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

// Declared from the program's own list of the driver's functions, so an export that drifts from
// what the program calls through its driver table fails to build here instead of misbehaving
// under Wine. A declaration exports nothing: only the functions a build defines are exported.
#define STANDIN_DECLARATION(name, ...) STANDIN_EXPORT name##Function name;
DRIVER_FUNCTIONS(STANDIN_DECLARATION)
#undef STANDIN_DECLARATION

enum {
    // A full path in the UTF-8 code page of the program that loads the library: up to three bytes
    // for each of MAX_PATH characters, and the NUL.
    kStandinPathSize = 3 * 260 + 1,
    kStandinDevices = 16,
    kStandinReportSize = 108,
};

struct StandinSettings {
    int32_t enabled;                          // what vJoyEnabled answers
    int32_t status[kStandinDevices + 1];      // what GetVJDStatus answers, by device
    int32_t acquire[kStandinDevices + 1];     // what AcquireVJD answers, by device
    // What the inquiries answer, by device: the axes (bit i: HID usage 0x30 + i), the buttons, the
    // continuous and the 4-way hats, and the process id of the other feeder that holds it.
    uint32_t axes[kStandinDevices + 1];
    int32_t buttons[kStandinDevices + 1];
    int32_t continuousHats[kStandinDevices + 1];
    int32_t fourWayHats[kStandinDevices + 1];
    int32_t owner[kStandinDevices + 1];
    uint32_t libraryVersion, driverVersion;   // what DriverMatch writes
};

// Reads vJoyInterface.settings beside the library into |settings|, starting from the defaults
// (enabled, every device free, every acquisition successful; every axis, 128 buttons, four hats
// of each kind, no owner known; both versions 0x0219). A missing file gives the defaults;
// unknown or malformed lines are skipped.
void ReadSettings(StandinSettings* settings);

// The settings as the last call read them; every exported function reads them through here.
StandinSettings* CurrentSettings(void);

bool ValidDevice(uint32_t device);

// Who holds each device, for every process on the machine (standin_holding.cpp): a device is held
// by the one process that acquired it until that process gives it back or ends.
enum { kHeldByNone, kHeldByCaller, kHeldByOther };
// Who holds |device|, and in |pid| the owner's process id (0: none).
int DeviceHolder(uint32_t device, uint32_t* pid);
// Makes this process the owner of |device| unless another running process is. Returns whether
// this process holds it now.
bool TakeDevice(uint32_t device);
// The device is free again if this process held it; nothing otherwise.
void GiveBackDevice(uint32_t device);
// Whether this process holds |device|.
bool HoldsDevice(uint32_t device);

// Appends one line to vJoyInterface.journal beside the library: milliseconds, function, device
// (or "-"), result (or "-"), and for a report its bytes in hexadecimal, or for an inquiry the
// |extra| words that say what else it took or gave (null: none). Written through at once, so a
// test reading the journal mid-run sees every call made so far.
void AppendJournal(const char* function, const char* device, const char* result,
                   const uint8_t* report, const char* extra = nullptr);
