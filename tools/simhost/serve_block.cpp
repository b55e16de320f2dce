// One request block, carried out the way the simulator's host module does it, but with every
// count checked: the block comes from another process and this tool faces it as untrusted input.
// Free of any system call, so the unit tests' in-process host serves blocks with this same walk.
#include <cstdio>
#include <cstring>

#include "platform/packed_fields.h"
#include "simhost.h"

uint8_t OffsetSpace[kOffsetSpaceSize];

namespace {

// Copies |count| bytes of the offset space from |offset| into a read request's data area;
// bytes past the end of the space read as zero. The common reads (up to 4 bytes, inside the
// space) take fixed-size copies: the unit tests' in-process host runs this for every read.
void ServeRead(uint8_t* data, uint32_t offset, uint32_t count) {
    if (count <= 4 && (uint64_t)offset + 4 <= kOffsetSpaceSize) {
        uint8_t word[4];
        memcpy(word, OffsetSpace + offset, 4);
        switch (count) {
        case 4: memcpy(data, word, 4); break;
        case 3: memcpy(data, word, 3); break;
        case 2: memcpy(data, word, 2); break;
        case 1: data[0] = word[0]; break;
        default: break;
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t source = (uint64_t)offset + i;
        data[i] = source < kOffsetSpaceSize ? OffsetSpace[source] : 0;
    }
}

void AppendRecord(char* record, size_t recordSize, uint32_t offset, uint32_t count) {
    if (record == nullptr) return;
    size_t used = strlen(record);
    if (used + 1 < recordSize) snprintf(record + used, recordSize - used, " %04X:%u", offset, count);
}

}  // namespace

uint32_t ServeBlock(uint8_t* view, size_t size, HostMode mode, char* record, size_t recordSize) {
    if (mode == kModeAnswer0 || mode == kModeHang) return 0;
    if (size > kHostViewSize) size = kHostViewSize;
    size_t at = 0;
    size_t lastRead = SIZE_MAX;  // where the last read request starts, for the damage modes
    while (size - at >= 4) {
        uint32_t kind = LoadField(view + at);
        size_t room = size - at;
        if (kind == 1) {
            if (room < 16) break;
            uint32_t offset = LoadField(view + at + 4);
            uint32_t count = LoadField(view + at + 8);
            if (count > room - 16) break;
            ServeRead(view + at + 16, offset, count);
            AppendRecord(record, recordSize, offset, count);
            lastRead = at;
            at += 16 + (size_t)count;
        } else if (kind == 2) {
            if (room < 12) break;
            uint32_t offset = LoadField(view + at + 4);
            uint32_t count = LoadField(view + at + 8);
            if (count > room - 12) break;
            for (uint32_t i = 0; i < count; ++i) {
                uint64_t target = (uint64_t)offset + i;
                if (target < kOffsetSpaceSize) OffsetSpace[target] = view[at + 12 + i];
            }
            at += 12 + (size_t)count;
        } else {
            break;  // the terminator, or a kind this host does not know: the block ends here
        }
    }
    if (lastRead != SIZE_MAX) {
        if (mode == kModeDamageKind) StoreField(view + lastRead, 3);
        if (mode == kModeDamageCount) StoreField(view + lastRead + 8, 0x7FFFFFF0u);
        if (mode == kModeDamageRef) StoreField(view + lastRead + 12, 0xFFFFFFF0u);
    }
    return 1;
}
