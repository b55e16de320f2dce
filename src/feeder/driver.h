// The virtual joystick driver as this program sees it: the 108-byte DeviceReport and the six
// functions of the driver's library, which is loaded at run time so that a machine without the
// driver still runs the program (the driver then counts as not enabled).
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

// The six driver functions, as this program calls them. Each binds the library on first use;
// when the library or any of its six functions is missing, vJoyEnabled answers FALSE and the
// others do nothing and answer 0.
BOOL vJoyEnabled(void);
int32_t GetVJDStatus(uint32_t device);
BOOL AcquireVJD(uint32_t device);
void RelinquishVJD(uint32_t device);
BOOL ResetVJD(uint32_t device);
BOOL UpdateVJD(uint32_t device, void* report);
