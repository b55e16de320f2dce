// Decoding a block the host has answered. The view is shared with another process, so every
// count and kind in it is untrusted: the walk checks each record against the end of the block
// before it touches the record's fields or data.
#include <cstring>

#include "config/config.h"
#include "platform/packed_fields.h"
#include "simlink/simlink.h"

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
                if (buffer != nullptr) memcpy(buffer, block + at + kReadRequestHeader, count);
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
