// Drives the simulator link as the poll-and-feed cycle does, against a running simhost.exe, for
// the Wine tier.
//   simlink_probe BASE read OFFSET:SIZE...   one exchange; prints "OFFSET:SIZE = VALUE" per read
//   simlink_probe BASE time COUNT            COUNT exchanges of 16 reads; prints median and p99 in us
// BASE is the base name of the probe's log and .ini files. The probe waits up to 10 s for the
// "FS98MAIN" window. Exit 0 when every exchange returned 1, 1 when one did not, 2 on bad usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "probe_support.h"
#include "log/log.h"
#include "simlink/simlink.h"

namespace {

enum { kMaxReads = kControlCount, kMaxTimed = 100000 };

struct Read {
    uint16_t offset;
    uint32_t size;
};

bool ParseRead(const char* text, Read* read) {
    char* end = nullptr;
    unsigned long offset = strtoul(text, &end, 16);
    if (end == text || *end != ':' || offset > 0xFFFF) return false;
    unsigned long size = strtoul(end + 1, &end, 10);
    if (*end != '\0' || size > kMaxReadCount) return false;
    read->offset = (uint16_t)offset;
    read->size = (uint32_t)size;
    return true;
}

// Device 1's controls take the reads, one each, in order.
void AppendReads(const Read* reads, int count) {
    for (int i = 0; i < count; ++i) AppendReadRequest(reads[i].offset, reads[i].size, ValueBufferReference(1, i));
}

uint32_t ValueOf(int control) {
    const uint8_t* b = MappingTable[1][control].valueBuffer;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

double g_micros[kMaxTimed];

int RunTimed(int exchanges) {
    Read reads[kMaxReads];
    for (int i = 0; i < kMaxReads; ++i) reads[i] = Read{(uint16_t)(0x0BC0 + 2 * i), 2};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    int failed = 0;
    for (int n = 0; n < exchanges; ++n) {
        QueryPerformanceCounter(&start);
        AppendReads(reads, kMaxReads);
        failed += ProcessRequestBlock() != 1;
        QueryPerformanceCounter(&end);
        g_micros[n] = (double)(end.QuadPart - start.QuadPart) * 1e6 / (double)frequency.QuadPart;
    }
    std::sort(g_micros, g_micros + exchanges);
    printf("exchanges %d failed %d median_us %.1f p99_us %.1f max_us %.1f\n", exchanges, failed,
           g_micros[exchanges / 2], g_micros[(exchanges * 99) / 100], g_micros[exchanges - 1]);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: simlink_probe BASE read OFFSET:SIZE... | BASE time COUNT\n");
        return 2;
    }
    LoadProbeConfiguration(argv[1]);
    if (!WaitForSimulator()) return 1;
    if (OpenLink() != 1) {
        fprintf(stderr, "OpenLink failed\n");
        return 1;
    }

    int status = 0;
    if (strcmp(argv[2], "time") == 0) {
        int exchanges = atoi(argv[3]);
        if (exchanges < 1 || exchanges > kMaxTimed) return 2;
        status = RunTimed(exchanges);
    } else if (strcmp(argv[2], "read") == 0) {
        Read reads[kMaxReads];
        int count = argc - 3;
        if (count > kMaxReads) return 2;
        for (int i = 0; i < count; ++i) {
            if (!ParseRead(argv[3 + i], &reads[i])) return 2;
        }
        AppendReads(reads, count);
        LogLine("Exchange begins");
        int32_t result = ProcessRequestBlock();
        LogLine("Exchange ends");
        printf("result %d\n", (int)result);
        for (int i = 0; i < count; ++i) printf("%04X:%u = %u\n", reads[i].offset, reads[i].size, ValueOf(i));
        status = result == 1 ? 0 : 1;
    } else {
        return 2;
    }
    fflush(stdout);
    CloseLink();
    CloseLogFile();
    return status;
}
