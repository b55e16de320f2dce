// The log's line: every form of text the log writes, in one place for the writers (the log file,
// the change log, the error reports) and for the chart's reader (src/plot/), which must take back
// exactly what was written. Inline and free of the platform, so the reader, which links nothing
// of the program, includes it as it stands.
//
// A log holds the opening banner, stamped lines ("% 9d: TEXT" and CR LF), a bare line feed after
// each device's batch of change lines, and the closing banner. A stamped text is a change line
// ("Joy D: LABEL = VALUE"), an error report ("Error N reported: TEXT" or "Error: TEXT") or any
// other message, such as the driver's findings at the end of this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "config/controls.h"

// Every stamped line and banner ends so; a batch of change lines ends in a bare line feed.
inline constexpr char kLogLineEnd[] = "\r\n";
// The stamp: elapsed milliseconds as %d with the blank flag, at least this wide, then ": ".
inline constexpr int kLogStampWidth = 9;
inline constexpr char kLogStampEnd[] = ": ";

// The banners, without their line end.
inline constexpr char kLogOpeningBanner[] = "********* \"Quillmere\" Log file opened *********";
inline constexpr char kLogClosingBanner[] = "********* \"Quillmere\" Log file closed *********";

// Error reports: kErrorLead, the code, kErrorCodeEnd, the text; or kErrorNoCode and the text.
inline constexpr char kErrorLead[] = "Error ";
inline constexpr char kErrorCodeEnd[] = " reported: ";
inline constexpr char kErrorNoCode[] = "Error: ";

// The simulator's window, as the program finds it at its poll ticks: not there (an error report,
// the program then ends), and, following the simulator, waited for, found, or gone. The live view
// of quillmere-check says the same words of its own search.
inline constexpr char kSimulatorNotFoundText[] = "Not able to find FS: please run it first";
inline constexpr char kSimulatorWaitingText[] = "Waiting for the simulator";
inline constexpr char kSimulatorFoundText[] = "Simulator found";
inline constexpr char kSimulatorEndedText[] = "The simulator has ended: waiting for it";

// The link's failures, each an error report with the system's code: opening the shared block,
// and an exchange no attempt of which got an answer (a send that failed, or one that timed out).
// A host that answers, but never with success, gets the last one, without a code.
inline constexpr char kLinkNoAtomText[] = "Can't create atom for mapped filename";
inline constexpr char kLinkNoMappingText[] = "Can't create file mapping";
inline constexpr char kLinkNoViewText[] = "Can't get a view of the mapped file";
inline constexpr char kLinkSendFailedText[] = "failed to send message to KAVORN";
inline constexpr char kLinkSendTimedOutText[] = "message to KAVORN timed out";
inline constexpr char kLinkWrongHostText[] = "IPC message failure: not correct KAVORN installation?";

// The console's events, each logged before the program acts on it.
inline constexpr char kConsoleCtrlCText[] = "Console: CTRL+C received!";
inline constexpr char kConsoleCtrlBreakText[] = "Console: CTRL+BREAK received!";
inline constexpr char kConsoleClosedText[] = "Console: Program being closed!";
inline constexpr char kConsoleLogoffText[] = "Console: User is logging off!";
inline constexpr char kConsoleShutdownText[] = "Console: System is shutting down!";

// [Options] PollPeriod as written (|text|), a number outside |low|..|high|: logged at every load
// that reads it, with the period the program keeps instead.
inline int FormatRejectedPollPeriodText(char* out, size_t size, const char* text, int low, int high, int period) {
    return snprintf(out, size, "PollPeriod %s is out of range %d to %d: polling every %d ms", text, low, high, period);
}

// The tray menu's failures, each logged and shown in a box: a file the shell could not open (with
// the shell's reason in words), the checker's report that could not be written, the checker that
// could not be started, ended for its time, or ended early.
inline int FormatMenuOpenFailedText(char* out, size_t size, const char* path, const char* reason, int code) {
    return snprintf(out, size, "Could not open %s: %s (error %d)", path, reason, code);
}
inline int FormatMenuWriteFailedText(char* out, size_t size, const char* path, unsigned long code) {
    return snprintf(out, size, "Could not write %s: error %lu", path, code);
}
inline int FormatMenuRunFailedText(char* out, size_t size, const char* program, unsigned long code) {
    return snprintf(out, size, "Could not run %s: error %lu", program, code);
}
inline int FormatCheckTimedOutText(char* out, size_t size, unsigned long seconds, const char* report) {
    return snprintf(out, size, "quillmere-check did not finish within %lu seconds and was ended; %s is incomplete",
                    seconds, report);
}
inline int FormatCheckFailedText(char* out, size_t size, unsigned long exitCode, const char* report) {
    return snprintf(out, size, "quillmere-check failed (exit code %lu); %s may be incomplete", exitCode, report);
}

// Change lines: kChangeLead, the device, ": ", the control's label, kChangeEquals, the value.
inline constexpr char kChangeLead[] = "Joy ";
inline constexpr char kChangeEquals[] = " = ";
// A report's lines are written in control order (config/controls.h): axes (R before U and V),
// button groups, hats.
enum {
    kLogDevices = 16,   // devices 1..16
    kLogControls = kControlCount,  // X Y Z R U V S T, the four button groups, POV1..POV4
    kLogFirstButtonGroup = kControlBtns1,
    kLogFirstHat = kControlPov1,
};
// The labels by control, from the controls' list. The button groups' labels are not the
// configuration's key names.
#define CHANGE_LABEL(index, key, label, ...) label,
inline constexpr const char* kChangeLabels[kLogControls] = {DEVICE_CONTROLS(CHANGE_LABEL)};
#undef CHANGE_LABEL
// A hat's value: "Off" when centred (either kind), a compass point (4-way hats, by code 0..3),
// or degrees with two decimals (continuous hats).
inline constexpr char kHatOffText[] = "Off";
inline constexpr const char* kCompassNames[4] = {"North", "East", "South", "West"};

// How a change line writes its value.
enum ChangeForm {
    kFormAxis,       // value: the axis on the centred scale, %d
    kFormButtons,    // value: the 32 bits, x%08X
    kFormHatOff,     // value unused: "Off"
    kFormHatCompass, // value: the code 0..3 (anything else writes "Off")
    kFormHatDegrees, // value: hundredths of a degree, signed, %.2f of value / 100
};

// The stamped line "% 9d: TEXT\r\n" into |out| (|size| bytes). Returns what snprintf returns:
// the full length, which may exceed |size| - 1 when the text was cut.
inline int FormatStampedText(char* out, size_t size, int32_t stamp, const char* text) {
    return snprintf(out, size, "% *d%s%s%s", kLogStampWidth, (int)stamp, kLogStampEnd, text, kLogLineEnd);
}

// A banner with its line end into |out|; returns snprintf's result.
inline int FormatBannerLine(char* out, size_t size, int opening) {
    return snprintf(out, size, "%s%s", opening ? kLogOpeningBanner : kLogClosingBanner, kLogLineEnd);
}

// An error report's text (unstamped) into |out|: with the code unless it is 0. Cut to |size|.
inline int FormatErrorText(char* out, size_t size, int32_t code, const char* text) {
    if (code != 0) return snprintf(out, size, "%s%d%s%s", kErrorLead, (int)code, kErrorCodeEnd, text);
    return snprintf(out, size, "%s%s", kErrorNoCode, text);
}

// A change line's text (unstamped) into |out|: device |device|'s control |control| (0..15) has
// |value|, written in |form|. Returns snprintf's result.
inline int FormatChangeText(char* out, size_t size, int device, int control, ChangeForm form, int32_t value) {
    const char* label = control >= 0 && control < kLogControls ? kChangeLabels[control] : "?";
    switch (form) {
    case kFormAxis:
        return snprintf(out, size, "%s%d: %s%s%d", kChangeLead, device, label, kChangeEquals, (int)value);
    case kFormButtons:
        return snprintf(out, size, "%s%d: %s%sx%08X", kChangeLead, device, label, kChangeEquals, (unsigned)value);
    case kFormHatCompass:
        if (value >= 0 && value < 4) {
            return snprintf(out, size, "%s%d: %s%s%s", kChangeLead, device, label, kChangeEquals,
                            kCompassNames[value]);
        }
        break;
    case kFormHatDegrees:
        return snprintf(out, size, "%s%d: %s%s%.2f", kChangeLead, device, label, kChangeEquals,
                        (double)value / 100.0);
    case kFormHatOff:
        break;
    }
    return snprintf(out, size, "%s%d: %s%s%s", kChangeLead, device, label, kChangeEquals, kHatOffText);
}

// The acquisition's lines: what the driver's library and the driver say when the program takes its
// devices. The library's file name is written out in them as in the rest of this file.

// The library did not load: "vJoyInterface.dll not loaded: error |code|, " and what the code means
// for the user. The codes are the system's (kLoadError*: the same numbers as its ERROR_* names);
// |missingFunction| names the required function the library lacks, for a 127 from looking it up,
// and is null for a code of the load itself, whose 127 means that a library the driver's library
// needs lacks a function. The meanings name what the user can do: 126 also comes when a library
// the driver's library needs is missing, 193 when the file is of the other bitness (or no library
// at all).
inline constexpr uint32_t kLoadErrorNotFound = 126;      // ERROR_MOD_NOT_FOUND
inline constexpr uint32_t kLoadErrorLacksFunction = 127; // ERROR_PROC_NOT_FOUND
inline constexpr uint32_t kLoadErrorBadFormat = 193;     // ERROR_BAD_EXE_FORMAT
inline int FormatDriverLoadErrorText(char* out, size_t size, uint32_t code, const char* missingFunction) {
    if (code == kLoadErrorLacksFunction && missingFunction != nullptr) {
        return snprintf(out, size, "vJoyInterface.dll not loaded: error %u, the library lacks the function %s",
                        (unsigned)code, missingFunction);
    }
    const char* meaning;
    switch (code) {
    case kLoadErrorNotFound:
        meaning = "it is neither beside the program nor in the system folder (or a library it needs is missing)";
        break;
    case kLoadErrorBadFormat:
        meaning = sizeof(void*) == 8 ? "the library is of the other bitness (a 64-bit program needs the x64 library)"
                                     : "the library is of the other bitness (a 32-bit program needs the x86 library)";
        break;
    case kLoadErrorLacksFunction:
        meaning = "a library it needs lacks a function it calls (a driver made for a newer Windows, or a "
                  "runtime of another version)";
        break;
    default:
        meaning = "Windows could not load the library";
        break;
    }
    return snprintf(out, size, "vJoyInterface.dll not loaded: error %u, %s", (unsigned)code, meaning);
}

// vJoyEnabled said no (or there is no library): once a run.
inline constexpr char kDriverNotEnabledText[] =
    "Function vJoyEnabled Failed - make sure that vJoy is installed and enabled";

// What each status of a device is called (GetVJDStatus's answer, by its number: DeviceStatus in
// feeder/driver.h), in every place that says it: the log's line when the program goes to take the
// device, the tray icon's tip, and the checker's name for it (its text and its JSON "status") with
// what its text adds. A state is worded in one row; the places word it apart on purpose (the log
// keeps the lines its readers know, the tip is short, the checker says what to do). Any other
// answer is the driver's error: the last row.
struct DeviceStatusWords {
    const char* logged;  // the log's line, %d the device; null: the device is taken without a word
    const char* tip;     // the tip's words, %d the device; null: the tip does not name the state
    const char* named;   // the checker's
    const char* advice;  // what the checker's text says after its name; null: nothing
};
enum { kKnownDeviceStatuses = 4 };
inline constexpr DeviceStatusWords kDeviceStatusWords[kKnownDeviceStatuses + 1] = {
    {nullptr, nullptr, "held by this process", nullptr},
    {"vJoy device %d is free", nullptr, "free", nullptr},
    {"vJoy device %d is already owned by another feeder\nCannot continue", "vJoy device %d is held by another program",
     "held by another feeder", "Quillmere cannot feed it while that program holds it"},
    {"vJoy device %d is not installed or disabled\nCannot continue", nullptr, "missing",
     "set it up in the driver's configuration tool"},
    {"vJoy device %d general error\nCannot continue", nullptr, "status unknown", nullptr},
};
inline const DeviceStatusWords* WordsForDeviceStatus(int32_t status) {
    return &kDeviceStatusWords[status >= 0 && status < kKnownDeviceStatuses ? status : kKnownDeviceStatuses];
}

// What |place| (the log's line, or the tip's words) says of device |device| of status |status|;
// 0 and an empty |out| where it says nothing. Otherwise returns snprintf's result.
inline int FormatDeviceStatusText(char* out, size_t size, int device, int32_t status,
                                  const char* DeviceStatusWords::*place = &DeviceStatusWords::logged) {
    const char* form = WordsForDeviceStatus(status)->*place;
    if (form == nullptr) {
        if (size > 0) out[0] = '\0';
        return 0;
    }
    return snprintf(out, size, form, device);
}

// The driver took the device's status but would not give it to the program.
inline int FormatAcquireFailedText(char* out, size_t size, int device) {
    return snprintf(out, size, "Failed to acquire vJoy device number %d", device);
}

// The driver's findings, messages that come only where something is wrong. Buttons and hats are
// numbered from 1, as the driver's own tools show them; keys are written as in the INI.

// A held device lacks the axis of key |key| (control |axis|, 0..7), said with what the driver's
// tools call it where that is not the key (the controls' list); |axesItHas| lists its axes' keys
// ("X Y R"), empty for none: "vJoy device 1 lacks axis R (Z rotation); it has X Y".
inline int FormatMissingAxisText(char* out, size_t size, int device, int axis, const char* key,
                                 const char* axesItHas) {
#define CONTROL_DRIVER_NAME(index, key, label, usage, driverName, ...) driverName,
    static constexpr const char* kDriverNames[kControlCount] = {DEVICE_CONTROLS(CONTROL_DRIVER_NAME)};
#undef CONTROL_DRIVER_NAME
    const char* toolName = axis >= kControlX && axis <= kControlT ? kDriverNames[axis] : "";
    const char* open = toolName[0] != '\0' ? " (" : "";
    const char* close = toolName[0] != '\0' ? ")" : "";
    return snprintf(out, size, "vJoy device %d lacks axis %s%s%s%s; it has %s", device, key, open, toolName, close,
                    axesItHas[0] != '\0' ? axesItHas : "none");
}

// A held device has |buttons| buttons; key |key| feeds buttons |firstFed| to |lastFed|, of which
// it lacks |firstLacking| to |lastFed|:
//   "vJoy device 1 lacks buttons 41 to 64 of those Btns2 feeds (33 to 64); it has 40 buttons"
//   "vJoy device 1 lacks all buttons Btns2 feeds (33 to 64); it has 32 buttons"
inline int FormatMissingButtonsText(char* out, size_t size, int device, const char* key, int32_t firstFed,
                                    int32_t lastFed, int32_t firstLacking, int32_t buttons) {
    const char* plural = buttons == 1 ? "" : "s";
    if (firstLacking <= firstFed) {
        return snprintf(out, size, "vJoy device %d lacks all buttons %s feeds (%d to %d); it has %d button%s",
                        device, key, (int)firstFed, (int)lastFed, (int)buttons, plural);
    }
    if (firstLacking == lastFed) {
        return snprintf(out, size, "vJoy device %d lacks button %d of those %s feeds (%d to %d); it has %d button%s",
                        device, (int)lastFed, key, (int)firstFed, (int)lastFed, (int)buttons, plural);
    }
    return snprintf(out, size, "vJoy device %d lacks buttons %d to %d of those %s feeds (%d to %d); it has %d button%s",
                    device, (int)firstLacking, (int)lastFed, key, (int)firstFed, (int)lastFed, (int)buttons,
                    plural);
}

// A held device lacks hat |hat| (1..4) of the kind key |key| feeds (|fourWay|: POVswitch) and has
// |hats| of that kind; |otherHats|, when not negative, is said as what it has of the other kind:
//   "vJoy device 1 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats"
//   "vJoy device 1 lacks continuous hat 1, which POV1 feeds; it has 0 continuous hats but 4 4-way
//    hats (POVswitch=Yes feeds them)"
inline int FormatMissingHatText(char* out, size_t size, int device, const char* key, int hat, int fourWay,
                                int32_t hats, int32_t otherHats) {
    const char* kind = fourWay ? "4-way" : "continuous";
    int length = snprintf(out, size, "vJoy device %d lacks %s hat %d, which %s feeds; it has %d %s hat%s", device,
                          kind, hat, key, (int)hats, kind, hats == 1 ? "" : "s");
    if (otherHats < 0 || length < 0 || (size_t)length >= size) return length;
    return length + snprintf(out + length, size - (size_t)length, " but %d %s hat%s (%s)", (int)otherHats,
                             fourWay ? "continuous" : "4-way", otherHats == 1 ? "" : "s",
                             fourWay ? "fed without POVswitch=Yes" : "POVswitch=Yes feeds them");
}

// Who holds a device another feeder holds: its process id and its program's file name, or, when
// the name cannot be had, the system's error code. The checker says it of a device as it stands:
//   "held by process 1234 (OtherFeeder.exe)"
//   "held by process 1234 (its program's name cannot be read: error 5)"
inline int FormatOwnerText(char* out, size_t size, int32_t pid, const char* programName, uint32_t error) {
    if (programName != nullptr) return snprintf(out, size, "held by process %d (%s)", (int)pid, programName);
    return snprintf(out, size, "held by process %d (its program's name cannot be read: error %u)", (int)pid,
                    (unsigned)error);
}

// The log's line of it: "vJoy device 2 is held by process 1234 (OtherFeeder.exe)".
inline int FormatDeviceOwnerText(char* out, size_t size, int device, int32_t pid, const char* programName,
                                 uint32_t error) {
    int lead = snprintf(out, size, "vJoy device %d is ", device);
    if (lead < 0) return lead;
    // A lead that fills |out| leaves the rest only to be counted, as one snprintf would.
    int fits = (size_t)lead < size;
    int rest = FormatOwnerText(fits ? out + lead : nullptr, fits ? size - (size_t)lead : 0, pid, programName, error);
    return rest < 0 ? rest : lead + rest;
}

// The driver library is of another version than the driver:
//   "vJoyInterface.dll is version 0x0216, the driver 0x0219: use the vJoyInterface.dll installed
//    with the driver"
inline int FormatDriverVersionsText(char* out, size_t size, uint16_t libraryVersion, uint16_t driverVersion) {
    return snprintf(out, size,
                    "vJoyInterface.dll is version 0x%04X, the driver 0x%04X: use the vJoyInterface.dll installed "
                    "with the driver",
                    (unsigned)libraryVersion, (unsigned)driverVersion);
}

// The timing report ([Options] TimingReport=N): one message every N seconds about the cycles since
// the one before, on the fine clock. Durations are in milliseconds; the gaps between cycle starts
// come from a histogram of whole milliseconds, the exchange and the driver's calls in tenths.
//   "Timing 10 s: ticks 200, cycles 199, late 1; gap median 50 ms, p99 63 ms, largest 95 ms;
//    exchange median 0.3 ms, largest 4.1 ms; driver median 0.1 ms, largest 0.6 ms; reloads 1,
//    longest 12 ms; boxes held the feed 0 ms"
struct TimingFigures {
    uint32_t seconds;          // the report's period
    uint32_t ticks;            // poll ticks that reached the window
    uint32_t cycles;           // cycles run
    uint32_t late;             // ticks later than 1.5 poll periods after the one before
    uint32_t gapMedian;        // gap between cycle starts, whole ms
    uint32_t gapP99;
    uint32_t gapLargest;
    uint32_t exchangeMedian;   // the exchange with the simulator, tenths of a ms
    uint32_t exchangeLargest;
    uint32_t driverMedian;     // the driver's calls of a cycle, tenths of a ms
    uint32_t driverLargest;
    uint32_t reloads;          // configuration loads
    uint32_t reloadLongest;    // whole ms
    uint32_t heldByBoxes;      // whole ms the feed stood still behind a warning box
};

inline constexpr char kTimingLead[] = "Timing ";

inline int FormatTimingText(char* out, size_t size, const TimingFigures& f) {
    return snprintf(out, size,
                    "%s%u s: ticks %u, cycles %u, late %u; gap median %u ms, p99 %u ms, largest %u ms; "
                    "exchange median %u.%u ms, largest %u.%u ms; driver median %u.%u ms, largest %u.%u ms; "
                    "reloads %u, longest %u ms; boxes held the feed %u ms",
                    kTimingLead, (unsigned)f.seconds, (unsigned)f.ticks, (unsigned)f.cycles, (unsigned)f.late,
                    (unsigned)f.gapMedian, (unsigned)f.gapP99, (unsigned)f.gapLargest,
                    (unsigned)(f.exchangeMedian / 10), (unsigned)(f.exchangeMedian % 10),
                    (unsigned)(f.exchangeLargest / 10), (unsigned)(f.exchangeLargest % 10),
                    (unsigned)(f.driverMedian / 10), (unsigned)(f.driverMedian % 10),
                    (unsigned)(f.driverLargest / 10), (unsigned)(f.driverLargest % 10), (unsigned)f.reloads,
                    (unsigned)f.reloadLongest, (unsigned)f.heldByBoxes);
}

// Reads a message's |text| (|length| bytes, not NUL-terminated) back into |f|: 1 only when it is
// a timing report exactly as FormatTimingText writes it.
inline int ParseTimingText(const char* text, size_t length, TimingFigures* f) {
    char copy[512];
    if (length < sizeof kTimingLead - 1 || length >= sizeof copy) return 0;
    for (size_t i = 0; i + 1 < sizeof kTimingLead; ++i) {
        if (text[i] != kTimingLead[i]) return 0;
    }
    for (size_t i = 0; i < length; ++i) copy[i] = text[i];
    copy[length] = '\0';
    unsigned v[18];
    int read = sscanf(copy + sizeof kTimingLead - 1,
                      "%u s: ticks %u, cycles %u, late %u; gap median %u ms, p99 %u ms, largest %u ms; "
                      "exchange median %u.%u ms, largest %u.%u ms; driver median %u.%u ms, largest %u.%u ms; "
                      "reloads %u, longest %u ms; boxes held the feed %u ms",
                      &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                      &v[12], &v[13], &v[14], &v[15], &v[16], &v[17]);
    if (read != 18) return 0;
    if (v[8] > 9 || v[10] > 9 || v[12] > 9 || v[14] > 9) return 0;  // one digit after each point
    TimingFigures got = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7] * 10 + v[8], v[9] * 10 + v[10],
                         v[11] * 10 + v[12], v[13] * 10 + v[14], v[15], v[16], v[17]};
    // Only the very bytes the writer makes: no other spelling of the same figures, nothing after.
    char again[512];
    int written = FormatTimingText(again, sizeof again, got);
    if (written < 0 || (size_t)written != length) return 0;
    for (size_t i = 0; i < length; ++i) {
        if (again[i] != text[i]) return 0;
    }
    *f = got;
    return 1;
}
