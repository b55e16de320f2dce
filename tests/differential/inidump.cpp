// Loads each .ini file named on the command line through LoadConfiguration and prints the
// resulting MappingTable and masks. Built twice from this one source: natively against our fake
// of the profile functions, and for Windows against the real ones (run under Wine). The two
// outputs must match the same expected text, which keeps the fake honest.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/paths.h"

static unsigned long long Bits(double value) {
    unsigned long long bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

static void DumpFile(const char* path) {
    // Fresh state for every file, as at the start of a run.
    memset(MappingTable, 0, sizeof MappingTable);
    ConfiguredMask = 0;
    PovSwitchMask = 0;
    FirstLoadFlag = 1;

    size_t length = strlen(path);
    if (length < 4 || length - 4 >= sizeof BaseName) {
        printf("bad path %s\n", path);
        return;
    }
    memcpy(BaseName, path, length - 4);  // drop ".ini": LoadConfiguration puts it back
    BaseName[length - 4] = '\0';
    BaseNameLength = (int32_t)(length - 4);

    LoadConfiguration();
    printf("configured=0x%04X povswitch=0x%04X first-load=%d\n", ConfiguredMask, PovSwitchMask,
           FirstLoadFlag);
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry& e = MappingTable[d][i];
            if (e.sourceOffset == 0 && e.size == 0 && e.initialValue == 0 && e.firstRangeEnd == 0 &&
                e.secondRangeEnd == 0) {
                continue;
            }
            if (e.floating) {
                // The real fields exactly, as their bits: no printf of either system rounds them.
                printf("%d %s offset=0x%04X size=F%d initial=%016llX first=%016llX second=%016llX\n", d,
                       ControlKeyNames[i], e.sourceOffset, e.size, Bits(e.realInitial), Bits(e.realFirstEnd),
                       Bits(e.realSecondEnd));
                continue;
            }
            printf("%d %s offset=0x%04X size=%d initial=%d first=%d second=%d\n", d, ControlKeyNames[i],
                   e.sourceOffset, e.size, e.initialValue, e.firstRangeEnd, e.secondRangeEnd);
        }
    }
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) DumpFile(argv[i]);
    return 0;
}
