// Fuzzes the change log on any pair of reports: the first byte picks the device (1..16), the
// second whether its hats are 4-way switches, then two 108-byte reports (missing bytes read as
// zero) go through LogReportChanges in turn, and the second once more. Every change line is
// formatted; the log is closed before the first input, so LogLine drops the lines at once
// instead of reading the configuration or growing a file for the whole run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "fake_journal.h"
#include "feeder/feeder.h"
#include "log/log.h"

namespace {

bool SilenceLog() {
    std::string base = fake::TempPath("change_log");
    snprintf(BaseName, sizeof BaseName, "%s", base.c_str());
    BaseNameLength = (int32_t)base.size();
    snprintf(IniPath, sizeof IniPath, "%s.ini", base.c_str());
    CloseLogFile();  // a closed log takes no more lines and never re-creates its file
    return true;
}

void TakeReport(const uint8_t*& data, size_t& size, DeviceReport* report) {
    memset(report, 0, sizeof *report);
    size_t n = size < sizeof *report ? size : sizeof *report;
    memcpy(report, data, n);
    data += n;
    size -= n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SilenceLog();
    if (!ready) abort();
    if (size < 2) return 0;
    int device = 1 + data[0] % kDeviceCount;
    uint16_t bit = (uint16_t)(1u << (device - 1));
    PovSwitchMask = (data[1] & 1) ? (uint16_t)(PovSwitchMask | bit) : (uint16_t)(PovSwitchMask & ~bit);
    data += 2;
    size -= 2;

    DeviceReport first, second;
    TakeReport(data, size, &first);
    TakeReport(data, size, &second);
    DeviceReport kept = second;
    LogReportChanges(device, &first);
    LogReportChanges(device, &second);
    LogReportChanges(device, &second);
    if (memcmp(&kept, &second, sizeof kept) != 0) abort();  // the report is the caller's
    fake::ClearCalls();
    return 0;
}
