// The change log: after each report has gone to the driver, one line per control whose value
// changed since the device's previous report, closed by a bare line feed so that batches stand
// apart in the log and the console. A report's lines and their line feed go out as one batch:
// one write to the log file and one to the console, whose every write is a round trip to the
// console host, however many lines it carries. Watching these lines is how a user sees the
// simulator move the virtual joysticks.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "platform/packed_fields.h"

namespace {

struct LoggedField {
    size_t offset;
    const char* label;
};

// In the order the lines are written: axes in control order (R before U and V, unlike the
// record), then the button groups, then the hats.
const LoggedField kAxisFields[8] = {
    {offsetof(DeviceReport, axisX), "X"}, {offsetof(DeviceReport, axisY), "Y"},
    {offsetof(DeviceReport, axisZ), "Z"}, {offsetof(DeviceReport, axisR), "R"},
    {offsetof(DeviceReport, axisU), "U"}, {offsetof(DeviceReport, axisV), "V"},
    {offsetof(DeviceReport, axisS), "S"}, {offsetof(DeviceReport, axisT), "T"},
};
const LoggedField kButtonFields[4] = {
    {offsetof(DeviceReport, buttons0), "Btns  0-31"},
    {offsetof(DeviceReport, buttons1), "Btns 32-63"},
    {offsetof(DeviceReport, buttons2), "Btns 64-95"},
    {offsetof(DeviceReport, buttons3), "Btns 96-127"},
};
const char* const kHatLabels[4] = {"POV1", "POV2", "POV3", "POV4"};
const char* const kDirectionNames[4] = {"North", "East", "South", "West"};

// What each device was last sent; all zero at start, so every first report differs.
DeviceReport PreviousReports[kDeviceCount + 1];
char ChangeText[128];

// A report gives at most one line per control: 8 axes, 4 button groups, 4 hats.
constexpr uint32_t kLinesPerReport = 16;
// The longest stamped line: the stamp ("-2147483648", 11 characters) and ": ", the longest text
// ChangeText can hold, CR LF.
constexpr uint32_t kLongestStampedLine = 11 + 2 + (sizeof ChangeText - 1) + 2;
// The fullest report's batch: every control's line, the closing line feed, and the NUL that
// snprintf writes after the last line. Sized for that worst case so that no line is ever cut for
// want of room, and kept here rather than on the heap: the tick path allocates nothing.
char Batch[kLinesPerReport * kLongestStampedLine + 1 + 1];
uint32_t BatchLength;

// Stamps ChangeText now and adds it to the batch.
void AddChangeLine(void) {
    BatchLength += FormatLogLine(Batch + BatchLength, (uint32_t)sizeof Batch - BatchLength, ChangeText);
}

uint32_t FieldAt(const DeviceReport* report, size_t offset) {
    return LoadField((const uint8_t*)report + offset);
}

void LogAxes(int device, const DeviceReport* now, const DeviceReport* before) {
    for (const LoggedField& f : kAxisFields) {
        uint32_t value = FieldAt(now, f.offset);
        if (value == FieldAt(before, f.offset)) continue;
        // Centred scale: the middle of 1..32768 reads 0, the first range end -16384.
        snprintf(ChangeText, sizeof ChangeText, "Joy %d: %s = %d", device, f.label, 16384 - (int)(value & 0xFFFF));
        AddChangeLine();
    }
}

void LogButtons(int device, const DeviceReport* now, const DeviceReport* before) {
    for (const LoggedField& f : kButtonFields) {
        uint32_t value = FieldAt(now, f.offset);
        if (value == FieldAt(before, f.offset)) continue;
        snprintf(ChangeText, sizeof ChangeText, "Joy %d: %s = x%08X", device, f.label, (unsigned)value);
        AddChangeLine();
    }
}

// 4-way hats all live in hat field 1, one nibble each; only nibbles that changed are logged.
void LogSwitchHats(int device, const DeviceReport* now, const DeviceReport* before) {
    uint32_t changed = now->pov[0] ^ before->pov[0];
    for (int m = 0; m < 4; ++m) {
        if (!((changed >> (4 * m)) & 0xFu)) continue;
        uint32_t code = (now->pov[0] >> (4 * m)) & 0xFu;
        const char* name = (code & 8u) ? "Off" : kDirectionNames[code & 3u];
        snprintf(ChangeText, sizeof ChangeText, "Joy %d: %s = %s", device, kHatLabels[m], name);
        AddChangeLine();
    }
}

void LogContinuousHats(int device, const DeviceReport* now, const DeviceReport* before) {
    for (int k = 0; k < 4; ++k) {
        uint32_t value = now->pov[k];
        if (value == before->pov[k]) continue;
        if (value == kHatCentred) {
            snprintf(ChangeText, sizeof ChangeText, "Joy %d: %s = Off", device, kHatLabels[k]);
        } else {
            snprintf(ChangeText, sizeof ChangeText, "Joy %d: %s = %.2f", device, kHatLabels[k],
                     (double)(int32_t)value / 100.0);
        }
        AddChangeLine();
    }
}

}  // namespace

// Logs each control of |report| that differs from device |device|'s previous report, then a bare
// line feed, all in one batch, and keeps |report| as the previous one; an unchanged report writes
// nothing at all.
void LogReportChanges(int device, const DeviceReport* report) {
    if (device < 1 || device > kDeviceCount) return;  // no slot to compare with
    DeviceReport* previous = &PreviousReports[device];
    if (memcmp(report, previous, sizeof *report) == 0) return;

    BatchLength = 0;
    LogAxes(device, report, previous);
    LogButtons(device, report, previous);
    if ((PovSwitchMask >> (device - 1)) & 1u) {
        LogSwitchHats(device, report, previous);
    } else {
        LogContinuousHats(device, report, previous);
    }
    Batch[BatchLength++] = '\n';
    LogBatch(Batch, BatchLength);
    memcpy(previous, report, sizeof *previous);
}

const DeviceReport* LastSentReport(int device) {
    if (device < 1 || device > kDeviceCount) return nullptr;
    return &PreviousReports[device];
}
