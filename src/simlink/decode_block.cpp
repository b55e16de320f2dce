// Decoding a block the host has answered. The view is shared with another process, so every
// count and kind in it is untrusted: the walk checks each record against the end of the block
// before it touches the record's fields or data.
#include <cstring>

#include "config/config.h"
#include "platform/packed_fields.h"
#include "simlink/simlink.h"

namespace {

// Copies 1 to 4 bytes with fixed-size moves: a copy per read of every cycle, too short to be
// worth a call into the library's general copy.
void CopyValue(uint8_t* to, const uint8_t* from, uint32_t count) {
    switch (count) {
    case 4: memcpy(to, from, 4); break;
    case 3: memcpy(to, from, 3); break;
    case 2: memcpy(to, from, 2); break;
    case 1: to[0] = from[0]; break;
    default: break;
    }
}

// DecodeRequestBlock's walk, from |at| on.
void DecodeFrom(uint8_t* block, size_t size, size_t at) {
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
                if (buffer != nullptr) CopyValue(buffer, block + at + kReadRequestHeader, count);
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

}  // namespace

// Reads kind by kind from the block's start. Read requests copy their data to the value buffer
// their destination names when the count is 1 to 4 and the reference names an entry; write
// requests are stepped over; a terminator ends the walk. An unknown kind is overwritten with 0
// so the block reads as ended there. A record whose header or data would run past |size| ends
// the walk where it stands: nothing of it is read.
void DecodeRequestBlock(uint8_t* block, size_t size) {
    DecodeFrom(block, size, 0);
}

// A record whose header is the one sent has kind 1, the count and destination sent, and fits
// inside |size| (the prepared records do, and they are checked against |size| first); for it the
// walk would copy exactly what is copied here, so only a changed header needs the walk's checks.
// Each copy is one word merged under the record's mask: the bytes it does not cover are written
// back as they were, and the word read stays inside the block, whose records are followed by at
// least a terminator's four bytes.
void DecodePreparedBlock(uint8_t* block, size_t size, const PreparedBlock* expected) {
    if (expected->used > size || size - expected->used < sizeof(uint32_t)) {
        DecodeFrom(block, size, 0);
        return;
    }
    size_t at = 0;
    for (uint32_t k = 0; k < expected->reads; ++k) {
        if (memcmp(block + at, expected->records + at, kReadRequestHeader) != 0) break;
        const PreparedRead* read = &expected->read[k];
        uint32_t value = (LoadField(read->buffer) & ~read->mask) |
                         (LoadField(block + at + kReadRequestHeader) & read->mask);
        StoreField(read->buffer, value);
        at += read->length;
    }
    DecodeFrom(block, size, at);
}
