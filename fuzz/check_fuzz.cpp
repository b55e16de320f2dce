// The checker against the program, for any file: the bytes become a configuration file, which
// the program's LoadConfiguration loads (as at start) and quillmere-check then checks. Every
// verdict must agree with what the load put in the table: a skipped key left its entry all zero,
// a key that reads nothing has no offset or no size, a used or adjusted one reads at least a byte
// at the offset the check names; the masks, the reads per exchange and the bytes of their block
// (a 16-byte header and the data of each, then a 4-byte terminator) must match the load's; and
// every key the profile reads returned must stand on a line the check found. The [Options] settings
// the check reports must be the ones the load put in force, and a file whose load left every
// option at its default must not be given an [Options] summary unless it has the section.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/check.h"
#include "fake_files.h"
#include "fake_journal.h"

namespace {

CheckResult Result;
MappingEntry Loaded[kDeviceCount + 1][kControlCount];
char Path[kPathSize];
FILE* Sink;

bool IsAllZero(const MappingEntry& e) {
    return e.sourceOffset == 0 && e.size == 0 && e.initialValue == 0 && e.firstRangeEnd == 0 &&
           e.secondRangeEnd == 0;
}

bool SameEntry(const MappingEntry& a, const MappingEntry& b) {
    return a.sourceOffset == b.sourceOffset && a.size == b.size && a.initialValue == b.initialValue &&
           a.firstRangeEnd == b.firstRangeEnd && a.secondRangeEnd == b.secondRangeEnd;
}

void Fail(const char* what, int device, int control) {
    fprintf(stderr, "checker and loader disagree: %s (device %d, control %d)\n", what, device, control);
    abort();
}

void RemoveFile(void) {
    char ini[kPathSize];
    snprintf(ini, sizeof ini, "%s.ini", Path);
    remove(ini);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Sink == nullptr) {
        snprintf(Path, sizeof Path, "/tmp/qm-check-fuzz-%d", (int)getpid());
        Sink = fopen("/dev/null", "w");
        // The reports of a large input run to tens of kilobytes: written out in big pieces.
        static char sinkBuffer[1 << 20];
        setvbuf(Sink, sinkBuffer, _IOFBF, sizeof sinkBuffer);
        // The file changes only by the writes below and the program's own profile writes.
        fake::TrustOwnWrites(true);
        atexit(RemoveFile);
    }
    // The program's own load of the file, from the state it starts in.
    char ini[kPathSize];
    snprintf(ini, sizeof ini, "%s.ini", Path);
    // Written as a user's editor would, through the fake, which then knows the file's bytes.
    fake::WriteTextFile(ini, std::string((const char*)data, size));
    snprintf(BaseName, sizeof BaseName, "%s", Path);
    BaseNameLength = (int32_t)strlen(BaseName);
    ConfiguredMask = 0;
    PovSwitchMask = 0;
    FirstLoadFlag = 1;
    LoadConfiguration();
    memcpy(Loaded, MappingTable, sizeof Loaded);
    uint16_t configured = ConfiguredMask;
    uint16_t povSwitch = PovSwitchMask;
    int follow = FollowSimulator;
    uint32_t period = PollPeriod;
    fake::ClearCalls();

    if (CheckConfiguration(ini, &Result) == 2 && !Result.readable) abort();
    if (Result.configuredMask != configured) Fail("configured mask", 0, 0);
    if (Result.povSwitchMask != povSwitch) Fail("POV-switch mask", 0, 0);
    if (Result.options[kSettingFollowSimulator].value != (uint32_t)follow) Fail("FollowSimulator", 0, 0);
    if (Result.options[kSettingPollPeriod].value != period) Fail("PollPeriod", 0, 0);
    if (Result.timerResolutionRaised != (period < (uint32_t)kFinePollPeriodBelow)) Fail("timer resolution", 0, 0);
    if ((follow || period != (uint32_t)kDefaultPollPeriod) && !Result.optionsShown) Fail("options not shown", 0, 0);
    if (Result.optionsShown && Result.optionsLine == 0 && !follow && period == (uint32_t)kDefaultPollPeriod &&
        RejectedPollPeriod[0] == '\0') {
        Fail("options shown for a file without them", 0, 0);
    }

    // The row of each control key, in one pass: a large input has thousands of rows.
    const KeyRow* rowOf[kDeviceCount + 1][kControlCount] = {};
    for (const KeyRow& k : Result.rows) {
        if (k.control < 0 || k.verdict == kVerdictIgnored) continue;
        if (rowOf[k.device][k.control] != nullptr) Fail("two rows for one key", k.device, k.control);
        rowOf[k.device][k.control] = &k;
    }
    uint32_t reads = 0, requestBytes = 0;
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry& e = Loaded[d][i];
            if (((configured >> (d - 1)) & 1u) && e.sourceOffset != 0) {
                ++reads;
                requestBytes += 16 + (uint32_t)(e.size < 0 ? -e.size : e.size);
            }
            const KeyRow* row = rowOf[d][i];
            if (row == nullptr) {
                if (!IsAllZero(e)) Fail("the load used a key the check has no row for", d, i);
                continue;
            }
            if (row->line == 0) Fail("a key the profile reads returned stands on no line the scan found", d, i);
            if (!SameEntry(row->entry, e)) Fail("the row's entry is not the loaded entry", d, i);
            switch (row->verdict) {
            case kVerdictSkipped:
                if (!IsAllZero(e)) Fail("skipped, but the load stored an entry", d, i);
                break;
            case kVerdictReadsNothing:
                if (IsAllZero(e) || (e.sourceOffset != 0 && e.size != 0)) Fail("reads nothing, but it reads", d, i);
                break;
            case kVerdictUsed:
            case kVerdictAdjusted: {
                if (e.sourceOffset == 0 || e.size == 0) Fail("used, but nothing is read", d, i);
                char offset[32];
                snprintf(offset, sizeof offset, "offset %04X", e.sourceOffset);
                if (row->means.find(offset) == std::string::npos) Fail("the meaning names another offset", d, i);
                if ((row->verdict == kVerdictUsed) != row->why.empty()) Fail("used with a why", d, i);
                break;
            }
            default:
                Fail("no such verdict", d, i);
            }
        }
    }
    if (Result.reads != reads) Fail("reads per exchange", 0, 0);
    if (Result.requestBytes != (reads > 0 ? requestBytes + 4 : 0)) Fail("request bytes", 0, 0);
    // One of the two reports per input, by the input's length: both see every kind of input, and
    // the printing, a quarter of the time of a large input, is not paid twice.
    if (size & 1u) {
        PrintCheckText(&Result, "fuzz.ini", Sink);
    } else {
        PrintCheckJson(&Result, "fuzz.ini", Sink);
    }
    fake::ForgetFile(ini);
    return 0;
}
