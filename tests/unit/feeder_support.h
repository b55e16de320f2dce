// Helpers shared by the feeder's tests: laying out mapping entries and value buffers directly in
// the table (as a load and an exchange would leave them), running cycles on the virtual clock,
// and reading back what the driver received and what the log file holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <regex>
#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_journal.h"
#include "feeder/feeder.h"
#include "log/log.h"

namespace feedertest {

// The feeder's tests call the driver through the fake's table, handed in before any test runs,
// where the program would bind the library at its first driver call. Tests of that binding take
// the table back with UseDriverTable(nullptr).
inline const bool kFakeDriverHanded = (UseDriverTable(fake::DriverFunctions()), true);

inline void SetEntry(int device, int control, uint16_t offset, int8_t size, int32_t initial = 0,
                     int32_t first = 0, int32_t second = 0) {
    MappingEntry* e = &MappingTable[device][control];
    *e = MappingEntry{};
    e->sourceOffset = offset;
    e->size = size;
    e->initialValue = initial;
    e->firstRangeEnd = first;
    e->secondRangeEnd = second;
    ConfiguredMask = (uint16_t)(ConfiguredMask | (1u << (device - 1)));
}

// Marks the devices of |mask| (bit d-1: device d) as past their first report, and the others not.
inline void PrimeDevices(uint16_t mask) {
    for (int d = 1; d <= kDeviceCount; ++d) DeviceStates[d].primed = (mask >> (d - 1)) & 1u;
}

inline void SetBuffer(int device, int control, uint32_t value) {
    uint8_t* b = MappingTable[device][control].valueBuffer;
    for (int i = 0; i < 4; ++i) b[i] = (uint8_t)(value >> (8 * i));
}

inline void SetBytes(int device, int control, uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
    uint8_t* b = MappingTable[device][control].valueBuffer;
    b[0] = b0;
    b[1] = b1;
    b[2] = b2;
    b[3] = b3;
}

// Sends the log into this test's own folder; the .ini named there does not exist, so logging is on.
inline void UseTestLog() {
    std::string base = fake::TempPath("feeder");
    snprintf(BaseName, sizeof BaseName, "%s", base.c_str());
    BaseNameLength = (int32_t)base.size();
    snprintf(IniPath, sizeof IniPath, "%s.ini", base.c_str());
}

// The log's text with the banners and every line's time stamp taken away, so a test compares
// only what the feeder wrote: "Joy 1: X = 0\r\n...\n".
inline std::string LoggedText() {
    std::string text = fake::ReadTextFile(fake::TempPath("feeder.log"));
    text = std::regex_replace(text, std::regex("\\*{9} [^\r\n]*\r\n"), "");
    return std::regex_replace(text, std::regex("(^|\n) *-?[0-9]+: "), "$1");
}

// Takes the clock's first tick with a call that the time gate turns away, so that the next
// RunCycle runs a cycle.
inline void StartClock() {
    RunFeedCycle();
}

inline void RunCycle(uint32_t afterMilliseconds = 50) {
    fake::AdvanceClock(afterMilliseconds);
    RunFeedCycle();
}

inline DeviceReport LastReport(int device) {
    DeviceReport r;
    memcpy(&r, fake::LastReport(device), sizeof r);
    return r;
}

// What the log says, once, when the driver is not enabled or its library cannot be bound.
inline const char kDisabledLine[] = "Function vJoyEnabled Failed - make sure that vJoy is installed and enabled\r\n";

// Device 3 configured beside device 5 and refused by the driver, each row for a reason of its own;
// the acquisition and cycle tests run one process per row.
struct RefusalCase {
    const char* name;
    int32_t status;    // what GetVJDStatus answers for device 3
    const char* line;  // what the log says of it at each pass
};

inline const RefusalCase kRefusalCases[] = {
    {"OwnedByAnotherFeeder", 2, "vJoy device 3 is already owned by another feeder\nCannot continue\r\n"},
    {"NotInstalled", 3, "vJoy device 3 is not installed or disabled\nCannot continue\r\n"},
    {"GeneralError", 7, "vJoy device 3 general error\nCannot continue\r\n"},
};

inline void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

inline std::string RefusalCaseName(const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; }

inline std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%X", (unsigned)v);
    return text;
}

}  // namespace feedertest
