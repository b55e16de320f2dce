// Shared pieces of the stand-in driver: its settings, read from a file beside the library, and
// the journal it appends every call to.
#pragma once

#include <cstdint>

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
};

// Reads vJoyInterface.settings beside the library into |settings|, starting from the defaults
// (enabled, every device free, every acquisition successful). A missing file gives the defaults;
// unknown or malformed lines are skipped.
void ReadSettings(StandinSettings* settings);

// Appends one line to vJoyInterface.journal beside the library: milliseconds, function, device
// (or "-"), result (or "-"), and for a report its bytes in hexadecimal. Written and closed at
// once, so a test reading the journal mid-run sees every call made so far.
void AppendJournal(const char* function, const char* device, const char* result,
                   const uint8_t* report);
