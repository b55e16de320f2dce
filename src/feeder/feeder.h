// The joystick feeder: acquisition of the devices, the poll-and-feed cycle with its conversions,
// and the change log of device reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "config/controls.h"
#include "feeder/capabilities.h"
#include "feeder/driver.h"

// --- the devices ---
// What the feeder keeps of one device from one pass and one cycle to the next, in one record: the
// acquisition's findings, whether the device has had its first report, and that report. What the
// device is fed is the configuration's (MappingTable[d], ConfiguredMask, PovSwitchMask), which
// every load rebuilds. Indexed by device number, as the mapping table; row 0 is never used. Fixed
// for the run: the tick path allocates nothing.
struct DeviceState {
    // The acquisition's (acquire.cpp), as its last pass left them.
    int32_t acquired;      // AcquireDevice's answer: 1 held, 0 not held, -1 the driver is not
                           // enabled; 0 too before the first pass and for a device not configured
    int32_t status;        // the driver's status of it then (DeviceStatus); kDeviceNotAsked if none
    int32_t ownerSaid;     // the other feeder's process last logged as its holder; 0: none
    DeviceDemand checked;  // what its configuration asked when it was last checked against the driver
    // The cycle's (cycle.cpp): set once it has had its reset and first report, from when on the
    // conversions read its value buffers.
    int32_t primed;
    // The change log's (change_log.cpp): the report it was last sent; all zero before the first.
    DeviceReport lastReport;
};
extern DeviceState DeviceStates[kDeviceCount + 1];

// A record's status when the driver was not asked: no answer of its.
enum { kDeviceNotAsked = -1 };

// --- acquisition ---
// Bit d-1: device d was held at the last pass, or kept while the driver is not enabled; the
// devices the cycle feeds and shutdown gives back.
uint16_t AcquiredMask(void);
extern int32_t DriverEnabledFlag;  // cleared once vJoyEnabled has said no; never set again

// What the last acquisition pass found, for a glance at the program's state (the tray icon's tip):
// the devices it holds, those another program holds, and whether the driver was not enabled.
struct PassOutcome {
    uint16_t held;
    uint16_t busy;
    int32_t driverOff;
};
PassOutcome SummarizeLastPass(void);

// 1: device held; 0: not held (a line says why, and who holds it where the driver can tell, once
// per owner); -1: the driver is not enabled. The first call that finds the driver enabled says
// when the library and the driver differ in version. Leaves the driver's status of the device in
// its record.
int32_t AcquireDevice(int device);
// Takes up every configured device, leaving AcquireDevice's answer in its record (a device not
// configured is left not held), and runs the cycle when the acquired mask is not empty. A device
// taken in this pass, or held on while a load changed what it is fed, is checked against what the
// driver says it has: a line for each key it cannot take (capabilities.h).
void AcquisitionPass(void);
// RelinquishVJD for every device of the acquired mask; the records stay as they are.
void RelinquishDevices(void);

// --- poll-and-feed cycle ---
extern uint32_t LastCycleTime;
// Milliseconds between the starts of two cycles, at least: half the poll period (25 for 50), so
// a tick that comes a little early still feeds and a nested one never does. The shell sets it.
extern uint32_t CycleSpacing;

void RunFeedCycle(void);
// Appends one read request per configured control to the request block, devices ascending and
// controls in index order, each to be copied to the control's own value buffer: the reads of one
// cycle, for the cycle and for a tool that reads the same values without feeding.
void AppendReads(void);
// While |hold| is set, every cycle gives each device that has had a report that same report again
// and reads nothing into it: the values stay where a simulator that has gone away left them,
// whatever a reload does to the value buffers meanwhile. A device without a report gets none.
void HoldReports(int hold);

// The conversions (convert.cpp), one call per device and kind of control; the cycle, the checker
// and the tests all take a device's fields from these.
// The eight axes of |device| into |report|'s axis fields, on the driver's 1..32768 scale: the
// value read (before the device's first report, the entry's initial value) held to the range
// between the entry's ends, the second end giving 1 and the first 32768; 0 for an axis without a
// source.
void ConvertAxes(int device, DeviceReport* report);
// The four button groups of |device| (Btns1..Btns4) into |report|'s buttons0..buttons3: the
// value read, masked to the entry's size and never sign extended; before the device's first
// report, the entry's initial value untouched.
void ConvertButtonGroups(int device, DeviceReport* report);
// The four hat fields of |device|: hundredths of a degree, or packed 4-way codes (hat j's code in
// nibble j of every field, field k+1 with the k nibbles below its own hat centred); kHatCentred
// before the device's first report.
void ConvertHats(int device, uint32_t pov[4]);

// Where each control's field lies in the report, by control (the controls' list): R lies after U
// and V, the hats between the first button group and the others.
#define CONTROL_FIELD_OFFSET(index, key, label, usage, driverName, field, ...) offsetof(DeviceReport, field),
inline constexpr size_t kReportFieldOffsets[kControlCount] = {DEVICE_CONTROLS(CONTROL_FIELD_OFFSET)};
#undef CONTROL_FIELD_OFFSET

// The report's field for axis control |control| (kControlX..kControlT).
inline int32_t* ReportAxis(DeviceReport* report, int control) {
    return (int32_t*)((uint8_t*)report + kReportFieldOffsets[control]);
}
// The report's field for button group |group| (0..3, Btns1..Btns4).
inline uint32_t* ReportButtons(DeviceReport* report, int group) {
    return (uint32_t*)((uint8_t*)report + kReportFieldOffsets[kControlBtns1 + group]);
}

// --- change log ---
// Logs one line per control of |report| that differs from the device's previous report, then a
// bare line feed; an unchanged report writes nothing. Stores the report as the new previous one
// (DeviceStates[device].lastReport).
void LogReportChanges(int device, const DeviceReport* report);
