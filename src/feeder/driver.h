// The virtual joystick driver as this program sees it: the 108-byte DeviceReport and the functions
// of the driver's library, which is loaded at run time so that a machine without the driver still
// runs the program (the driver then counts as not enabled). Six functions the program needs; the
// others only tell what a device can take and who holds it, and a library without them is used
// as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

struct DeviceReport {
    uint8_t device;         // 0: device number 1..16
    uint8_t reserved0[3];   // 1
    uint32_t reserved1[3];  // 4, 8, 12
    int32_t axisX;          // 16
    int32_t axisY;          // 20
    int32_t axisZ;          // 24
    int32_t axisU;          // 28
    int32_t axisV;          // 32
    int32_t axisR;          // 36: after U and V, not before
    int32_t axisS;          // 40
    int32_t axisT;          // 44
    uint32_t reserved2[7];  // 48..72
    uint32_t buttons0;      // 76: buttons 0-31
    uint32_t pov[4];        // 80, 84, 88, 92: POV1..POV4
    uint32_t buttons1;      // 96: buttons 32-63
    uint32_t buttons2;      // 100: buttons 64-95
    uint32_t buttons3;      // 104: buttons 96-127
};
static_assert(sizeof(DeviceReport) == 108, "the driver takes exactly 108 bytes");
static_assert(offsetof(DeviceReport, axisX) == 16 && offsetof(DeviceReport, axisY) == 20 &&
                  offsetof(DeviceReport, axisZ) == 24 && offsetof(DeviceReport, axisU) == 28 &&
                  offsetof(DeviceReport, axisV) == 32 && offsetof(DeviceReport, axisR) == 36 &&
                  offsetof(DeviceReport, axisS) == 40 && offsetof(DeviceReport, axisT) == 44,
              "axis fields");
static_assert(offsetof(DeviceReport, buttons0) == 76 && offsetof(DeviceReport, pov) == 80 &&
                  offsetof(DeviceReport, buttons1) == 96 && offsetof(DeviceReport, buttons2) == 100 &&
                  offsetof(DeviceReport, buttons3) == 104,
              "button and hat fields");

// A hat field's value for "centred" (no direction), in either hat mode: continuous hats carry
// hundredths of a degree, which never reach it.
const uint32_t kHatCentred = 0xFFFF;

// The driver library's file name, looked for only beside the program and in the system folders.
#define DRIVER_LIBRARY_NAME "vJoyInterface.dll"

// The driver library's functions: C calling convention, undecorated C names, the device number
// as an unsigned 32-bit integer. The stand-in library under tools/ declares its exports from this
// same list, so a change here that it does not follow fails its build.
#ifdef _WIN32
#define DRIVER_CALL __cdecl
#else
#define DRIVER_CALL
#endif

// Whether the program can run without a function of the list: a library that lacks a required one
// is not used at all; one that lacks an optional one is used without the check that needs it.
enum DriverNeed { kDriverRequired, kDriverOptional };

// The one list of the driver's functions, in DriverTable's order: X(name, need, result, parameter
// types...). Every other place that names them (the table, the binding, the driver that is not
// there, the stand-in's exports, the tests' fake, the export test) is made from it.
// The optional ones, as the driver's documentation gives them:
//   GetVJDAxisExist(device, usage): TRUE when the device has the axis of that HID usage
//     (each axis's is in the controls' list, config/controls.h);
//   GetVJDButtonNumber, GetVJDDiscPovNumber, GetVJDContPovNumber(device): how many buttons, 4-way
//     hats, continuous hats the device has; a negative value when it cannot tell;
//   GetOwnerPid(device): the process id of the feeder that holds the device; a negative value
//     when it cannot tell;
//   DriverMatch(&libraryVersion, &driverVersion): fills both versions, and answers TRUE when they
//     are the same.
#define DRIVER_FUNCTIONS(X)                                          \
    X(vJoyEnabled, kDriverRequired, BOOL)                            \
    X(GetVJDStatus, kDriverRequired, int32_t, uint32_t)              \
    X(AcquireVJD, kDriverRequired, BOOL, uint32_t)                   \
    X(RelinquishVJD, kDriverRequired, void, uint32_t)                \
    X(ResetVJD, kDriverRequired, BOOL, uint32_t)                     \
    X(UpdateVJD, kDriverRequired, BOOL, uint32_t, void*)             \
    X(GetVJDAxisExist, kDriverOptional, BOOL, uint32_t, uint32_t)    \
    X(GetVJDButtonNumber, kDriverOptional, int32_t, uint32_t)        \
    X(GetVJDDiscPovNumber, kDriverOptional, int32_t, uint32_t)       \
    X(GetVJDContPovNumber, kDriverOptional, int32_t, uint32_t)       \
    X(GetOwnerPid, kDriverOptional, int32_t, uint32_t)               \
    X(DriverMatch, kDriverOptional, BOOL, WORD*, WORD*)

// GetVJDStatus's answer: who holds a device, or that it is not there. Any other answer is an
// error of the driver's. The words for each, in the log and elsewhere, are in log/log_line.h,
// indexed by these same numbers.
enum DeviceStatus : int32_t {
    kDeviceOwned = 0,    // held by the process that asks
    kDeviceFree = 1,
    kDeviceBusy = 2,     // held by another process
    kDeviceMissing = 3,  // not installed, or disabled
};

// The function types: vJoyEnabledFunction, GetVJDStatusFunction, ...
#define DRIVER_FUNCTION_TYPE(name, need, result, ...) typedef result DRIVER_CALL name##Function(__VA_ARGS__);
extern "C" {
DRIVER_FUNCTIONS(DRIVER_FUNCTION_TYPE)
}
#undef DRIVER_FUNCTION_TYPE

#define DRIVER_COUNT_ONE(...) +1
#define DRIVER_COUNT_REQUIRED(name, need, ...) +(need == kDriverRequired)
enum {
    kDriverFunctionCount = 0 DRIVER_FUNCTIONS(DRIVER_COUNT_ONE),
    kRequiredDriverFunctionCount = 0 DRIVER_FUNCTIONS(DRIVER_COUNT_REQUIRED),
};
#undef DRIVER_COUNT_REQUIRED
#undef DRIVER_COUNT_ONE

// Every call the feeder makes to the driver goes through one of these tables, so the feeder
// never knows whether it talks to the library, to a driver that is not there, or to a test.
// Each entry is named after the driver function it stands for. A required entry is never null;
// an optional one is null where the library lacks the function (and in AbsentDriver), and the
// caller then leaves out what it would have asked.
struct DriverTable {
#define DRIVER_TABLE_ENTRY(name, ...) name##Function* name;
    DRIVER_FUNCTIONS(DRIVER_TABLE_ENTRY)
#undef DRIVER_TABLE_ENTRY
};

// The names of the table's entries, and whether each is required, in its order.
extern const char* const DriverFunctionNames[kDriverFunctionCount];
extern const DriverNeed DriverFunctionNeeds[kDriverFunctionCount];

// The driver that is not there: vJoyEnabled answers FALSE, GetVJDStatus 0, the other required
// ones do nothing and answer FALSE; the optional ones are null, as for a library without them:
// a driver that is not there is asked nothing. What the binding leaves when the library or a
// required function is missing.
extern const DriverTable AbsentDriver;

// Loads the driver library from the program's folder and the system folder only (by the search
// flags where the system knows them, otherwise by full path from each folder), and fills
// |table| with its functions. Returns 1 when every required one was found (the library then stays
// loaded for the rest of the run; an optional function it lacks is null in |table|); otherwise
// fills |table| with AbsentDriver's entries, gives the library back if it had been loaded, and
// returns 0. Without the search flags it also takes the current folder out of the process's
// library search for the rest of the run.
int BindDriverLibrary(DriverTable* table);

// Why the last binding of the library failed: the system's error code of the load (126 not
// found, 193 of the other bitness, 127 a library it needs lacks a function, ...), or 127 when
// a required function was missing (then DriverMissingFunction names it, and is null
// otherwise); 0 while no binding failed. FormatDriverLoadErrorText (log/log_line.h) words it.
extern uint32_t DriverLoadError;
extern const char* DriverMissingFunction;

// The table the feeder calls. Until one is handed in with UseDriverTable, it is the library's,
// bound at the first call and never again in the run. Callers ask for it at each call instead of
// keeping the pointer, so a table handed in takes effect at the very next driver call.
const DriverTable* DriverInUse(void);
// Makes |table| the one the feeder calls from its next driver call on; null returns to the
// library's. The table must outlive its use.
void UseDriverTable(const DriverTable* table);
