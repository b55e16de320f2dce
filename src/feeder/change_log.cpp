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
#include "log/log_line.h"
#include "platform/packed_fields.h"

namespace {

static_assert((int)kLogDevices == (int)kDeviceCount && (int)kLogControls == (int)kControlCount,
              "the log's lines name every device and control of the table");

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

// Forms the change line of |control| and adds it, stamped now, to the batch.
void AddChangeLine(int device, int control, ChangeForm form, int32_t value) {
    FormatChangeText(ChangeText, sizeof ChangeText, device, control, form, value);
    BatchLength += FormatLogLine(Batch + BatchLength, (uint32_t)sizeof Batch - BatchLength, ChangeText);
}

uint32_t FieldAt(const DeviceReport* report, size_t offset) {
    return LoadField((const uint8_t*)report + offset);
}

void LogAxes(int device, const DeviceReport* now, const DeviceReport* before) {
    for (int c = 0; c < kLogFirstButtonGroup; ++c) {
        uint32_t value = FieldAt(now, kReportFieldOffsets[c]);
        if (value == FieldAt(before, kReportFieldOffsets[c])) continue;
        // Centred scale: the middle of 1..32768 reads 0, the first range end -16384.
        AddChangeLine(device, c, kFormAxis, 16384 - (int32_t)(value & 0xFFFF));
    }
}

void LogButtons(int device, const DeviceReport* now, const DeviceReport* before) {
    for (int c = kLogFirstButtonGroup; c < kLogFirstHat; ++c) {
        uint32_t value = FieldAt(now, kReportFieldOffsets[c]);
        if (value == FieldAt(before, kReportFieldOffsets[c])) continue;
        AddChangeLine(device, c, kFormButtons, (int32_t)value);
    }
}

// 4-way hats all live in hat field 1, one nibble each; only nibbles that changed are logged.
void LogSwitchHats(int device, const DeviceReport* now, const DeviceReport* before) {
    uint32_t changed = now->pov[0] ^ before->pov[0];
    for (int m = 0; m < 4; ++m) {
        if (!((changed >> (4 * m)) & 0xFu)) continue;
        uint32_t code = (now->pov[0] >> (4 * m)) & 0xFu;
        if (code & 8u) {
            AddChangeLine(device, kLogFirstHat + m, kFormHatOff, 0);
        } else {
            AddChangeLine(device, kLogFirstHat + m, kFormHatCompass, (int32_t)(code & 3u));
        }
    }
}

void LogContinuousHats(int device, const DeviceReport* now, const DeviceReport* before) {
    for (int k = 0; k < 4; ++k) {
        uint32_t value = now->pov[k];
        if (value == before->pov[k]) continue;
        if (value == kHatCentred) {
            AddChangeLine(device, kLogFirstHat + k, kFormHatOff, 0);
        } else {
            AddChangeLine(device, kLogFirstHat + k, kFormHatDegrees, (int32_t)value);
        }
    }
}

// The lines of a report that differs from |previous|, then a bare line feed, all in one batch;
// keeps |report| as the previous one. Out of line on purpose: the compare in LogReportChanges runs
// for every device at every cycle and nearly always finds nothing changed, and in one function
// with the formatting it paid the formatting's register saves every time.
__attribute__((noinline)) void LogChangedReport(int device, const DeviceReport* report, DeviceReport* previous) {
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

}  // namespace

// Logs each control of |report| that differs from device |device|'s previous report, then a bare
// line feed, all in one batch, and keeps |report| as the previous one; an unchanged report writes
// nothing at all.
void LogReportChanges(int device, const DeviceReport* report) {
    if (device < 1 || device > kDeviceCount) return;  // no slot to compare with
    // All zero at start, so every first report differs.
    DeviceReport* previous = &DeviceStates[device].lastReport;
    if (memcmp(report, previous, sizeof *report) == 0) return;
    LogChangedReport(device, report, previous);
}
