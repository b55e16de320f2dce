// The joystick feeder: acquisition of the devices, the poll-and-feed cycle with its conversions,
// and the change log of device reports.
#pragma once

#include <cstdint>

#include "feeder/driver.h"

// --- acquisition ---
extern uint16_t AcquiredMask;      // bit d-1: device d held (or the driver not enabled)
extern int32_t DriverEnabledFlag;  // cleared once vJoyEnabled has said no; never set again

// 1: device held; 0: not held (a line says why); -1: the driver is not enabled.
int32_t AcquireDevice(int device);
// Rebuilds the acquired mask from the configured mask and runs the cycle when any is held.
void AcquisitionPass(void);
// RelinquishVJD for every device of the acquired mask; the mask stays as it is.
void RelinquishDevices(void);

// --- poll-and-feed cycle ---
extern int CycleGuard;
extern uint32_t LastCycleTime;
extern uint16_t PrimedMask;  // bit d-1: device d has had its reset and first report
// Milliseconds between the starts of two cycles, at least: half the poll period (25 for 50), so
// a tick that comes a little early still feeds and a nested one never does. The shell sets it.
extern uint32_t CycleSpacing;

void RunFeedCycle(void);

struct PreparedBlock;
// Lays out in |block| the reads one cycle sends for the table in force: a request per entry in
// use, devices ascending and controls in index order. A tool that explains a configuration uses
// it to tell how much of the request block the configuration takes.
void LayOutReads(PreparedBlock* block);

// The conversions live in convert.cpp, which keeps the size tables they share.
// Axis (device, control) on the driver's 1..32768 scale; 0 for an entry without a source.
int32_t ConvertAxis(int device, int control);
// The eight axes of |device| into |report|'s axis fields, each as ConvertAxis gives it.
void ConvertAxes(int device, DeviceReport* report);
// Button group (device, control): the value read, masked to the entry's size and never sign
// extended; the entry's initial value untouched while the device has not had its first report.
uint32_t ConvertButtons(int device, int control);
// The four button groups of |device| (Btns1..Btns4) into |report|'s buttons0..buttons3, each as
// ConvertButtons gives it.
void ConvertButtonGroups(int device, DeviceReport* report);
// Hat field |hat|+1 (0..3) of |device|: hundredths of a degree or packed 4-way codes;
// kHatCentred before the device's first report.
uint32_t ConvertPov(int device, int hat);
// The four hat fields of |device|, each as ConvertPov gives it.
void ConvertHats(int device, uint32_t pov[4]);

// --- change log ---
// Logs one line per control of |report| that differs from the device's previous report, then a
// bare line feed; an unchanged report writes nothing. Stores the report as the new previous one.
void LogReportChanges(int device, const DeviceReport* report);
// The report device |device| (1..16) was last sent, as the change log keeps it: all zero before
// its first. Null for a number outside 1..16.
const DeviceReport* LastSentReport(int device);
