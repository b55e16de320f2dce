// Decoding a block the host has answered. The view is shared with another process, so every
// count and kind in it is untrusted: the walk checks each record against the end of the block
// before it touches the record's fields or data.
#include <cstring>

#include "config/config.h"
#include "platform/packed_fields.h"
#include "simlink/simlink.h"

namespace {

// |count| (1 to kMaxReadCount) bytes. A copy of a size the compiler knows is a move or two in
// line; one of a size it does not is a call into the library, which cost more than the whole
// rest of a record's walk.
void CopyReadData(uint8_t* to, const uint8_t* from, uint32_t count) {
    static_assert(kMaxReadCount == 8, "one case per count");
    switch (count) {
    case 1: memcpy(to, from, 1); break;
    case 2: memcpy(to, from, 2); break;
    case 3: memcpy(to, from, 3); break;
    case 4: memcpy(to, from, 4); break;
    case 5: memcpy(to, from, 5); break;
    case 6: memcpy(to, from, 6); break;
    case 7: memcpy(to, from, 7); break;
    default: memcpy(to, from, 8); break;
    }
}

}  // namespace

void DecodeBlock(uint8_t* block, size_t size) {
    size_t at = 0;
    while (size - at >= sizeof(uint32_t)) {
        uint32_t kind = LoadField(block + at);
        if (kind == 0) return;
        size_t room = size - at;
        if (kind == kReadRequestKind) {
            if (room < kReadRequestHeader) return;
            uint32_t count = LoadField(block + at + 8);
            uint32_t destination = LoadField(block + at + 12);
            if (count > room - kReadRequestHeader) return;
            if (count != 0 && count <= kMaxReadCount) {
                uint8_t* buffer = ValueBufferFromReference(destination);
                if (buffer != nullptr) CopyReadData(buffer, block + at + kReadRequestHeader, count);
            }
            at += kReadRequestHeader + (size_t)count;
        } else if (kind == kWriteRequestKind) {
            if (room < kWriteRequestHeader) return;
            uint32_t count = LoadField(block + at + 8);
            if (count > room - kWriteRequestHeader) return;
            at += kWriteRequestHeader + (size_t)count;
        } else {
            StoreField(block + at, 0);
            return;
        }
    }
}
