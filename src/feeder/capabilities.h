// What a device can take against what its configuration feeds it: the driver is asked for the
// device's axes, buttons and hats, the mapping table says what the device's keys feed, and the
// comparison names each key the device cannot take. Nothing here logs: the program logs what the
// comparison finds when it takes a device (acquire.cpp), and the checker can put the same
// findings in its own words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "feeder/driver.h"

enum {
    kMostButtons = 128,  // four groups of 32: what a report can carry
    kMostHats = 4,
};

// What the driver said of one device. A part the library could not be asked (its function is
// missing) or would not tell (a negative count) is left out of |known|, and so out of the
// comparison.
enum CapabilityPart {
    kKnowAxes = 1,
    kKnowButtons = 2,
    kKnowContinuousHats = 4,
    kKnowFourWayHats = 8,
};
struct JoystickCapabilities {
    int known;               // CapabilityPart bits
    uint8_t axes;            // bit c: the device has axis control c (kControlX..kControlT)
    int32_t buttons;         // 0..kMostButtons
    int32_t continuousHats;  // 0..kMostHats
    int32_t fourWayHats;     // 0..kMostHats
};

// Asks |driver| about device |device| (1..16): each axis, the buttons, the hats of both kinds.
// Counts above what a report carries are held to it. Makes no call for a part whose function the
// table lacks.
void ReadDeviceCapabilities(const DriverTable* driver, int device, JoystickCapabilities* capabilities);

// What device |device|'s configuration asks of it, from the mapping table and the hat mode: the
// axis keys in use, the bytes each button group can set from the second report on (a group that
// reads nothing sets none), the hat keys in use and their kind. Two equal demands meet the same
// capabilities the same way, so a reload that leaves the demand as it was needs no new check.
struct DeviceDemand {
    uint8_t axes;           // bit c: axis control c's key is in use
    uint8_t groupBytes[4];  // Btns1..Btns4: 0..4
    uint8_t hats;           // bit k: POVk+1's key is in use
    uint8_t fourWay;        // 1: the device's hats are 4-way (POVswitch)
};
void ReadDeviceDemand(int device, DeviceDemand* demand);

// One key the device cannot take. Buttons and hats are numbered from 1, as the driver's own
// tools number them.
struct CapabilityMismatch {
    int control;         // kControlX..kControlPov4: the key
    int32_t firstFed;    // buttons: the first and last button the group feeds
    int32_t lastFed;
    int32_t firstLacking;  // buttons: the first of those the device lacks (the last is lastFed)
    int fourWay;         // hats: the kind the key feeds
};

// Compares device |device|'s demand with |capabilities| and writes one mismatch per key the
// device cannot take into |out| (room for kControlCount, every key at most once), in key order.
// Returns how many. Parts not in capabilities->known are not compared.
int CompareDeviceCapabilities(int device, const JoystickCapabilities* capabilities,
                              CapabilityMismatch out[kControlCount]);

// The log's line for |mismatch| of device |device| (log/log_line.h gives the forms), with what
// |capabilities| says the device has. Returns snprintf's result.
int FormatCapabilityMismatch(char* out, size_t size, int device, const JoystickCapabilities* capabilities,
                             const CapabilityMismatch* mismatch);

// The file name of process |pid|'s program, read into |path| (|size| bytes) as its full path, of
// which it points at the name part; null, with the system's error code in |error|, when the
// process cannot be opened or asked (a path that does not fit is one that cannot be asked).
const char* ReadProgramName(int32_t pid, char* path, uint32_t size, DWORD* error);
