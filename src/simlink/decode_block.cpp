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

namespace {

// Sixteen bytes taken as one value: GCC and clang turn the operations on it into single vector
// instructions where the machine has them, and into plain word operations where it has not.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Whether every header of |expected|'s records is in |block| as it was sent, data areas aside.
// The records take the block's first |strides| * 16 bytes, which the caller has checked it holds.
bool HeadersAsSent(const uint8_t* block, const PreparedBlock* expected, size_t strides) {
    const Bytes16* sent = (const Bytes16*)expected->records;
    const Bytes16* mask = (const Bytes16*)expected->headerMask;
    Bytes16 differ = {};
#pragma GCC unroll 4
    for (size_t n = 0; n < strides; ++n) {
        Bytes16 answered;
        memcpy(&answered, block + 16 * n, sizeof answered);
        differ |= (answered ^ sent[n]) & mask[n];
    }
    uint64_t half[2];
    memcpy(half, &differ, sizeof half);
    return (half[0] | half[1]) == 0;
}

// Moves |width| bytes of each copy's data to its buffer; |width| is a constant where this is
// called, so each group's loop is a plain load and store per record.
inline void CopyGroup(const uint8_t* block, const PreparedCopy* copy, uint32_t copies, uint32_t width) {
    uint8_t* table = (uint8_t*)MappingTable;
#pragma GCC unroll 4
    for (uint32_t k = 0; k < copies; ++k) {
        switch (width) {
        case 4: memcpy(table + copy[k].to, block + copy[k].from, 4); break;
        case 3: memcpy(table + copy[k].to, block + copy[k].from, 3); break;
        case 2: memcpy(table + copy[k].to, block + copy[k].from, 2); break;
        default: table[copy[k].to] = block[copy[k].from]; break;
        }
    }
}

}  // namespace

// A record whose header is the one sent has kind 1, the count and destination sent, and fits
// inside |size| (the prepared records do, and they are checked against |size| first); for it the
// walk would copy exactly what is copied here, so only a changed header needs the walk's checks.
// When every header is as sent (the host's normal answer), the copies go group by group: each
// buffer is named by one record only, so the order of the copies does not change what they leave.
// Otherwise each record is copied in turn up to the first changed header, one word merged under the
// record's mask: the bytes it does not cover are written back as they were, and the word read stays
// inside the block, whose records are followed by at least a terminator's four bytes.
void DecodePreparedBlock(uint8_t* block, size_t size, const PreparedBlock* expected) {
    if (expected->used > size || size - expected->used < sizeof(uint32_t)) {
        DecodeFrom(block, size, 0);
        return;
    }
    size_t strides = (expected->used + 15) / 16;
    if (!expected->sharedBuffer && strides * 16 <= size && HeadersAsSent(block, expected, strides)) {
        CopyGroup(block, expected->copy[3], expected->copies[3], 4);
        CopyGroup(block, expected->copy[1], expected->copies[1], 2);
        CopyGroup(block, expected->copy[0], expected->copies[0], 1);
        CopyGroup(block, expected->copy[2], expected->copies[2], 3);
        DecodeFrom(block, size, expected->used);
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
