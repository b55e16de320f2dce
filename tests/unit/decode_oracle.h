// The decoding of an answered block written as plainly as the protocol reads, with no layout
// prepared: the oracle the program's decoder is held to, byte for byte, by the unit tables and the
// decoder's fuzz target. It works on a table passed in, so a caller can run it on a copy of the
// table beside the program's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config.h"

namespace oracle {

inline uint32_t Word(const uint8_t* at) {
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// Walks |block| (|size| bytes) from its start: a read request (kind 1: kind, offset, count,
// destination, then count bytes) copies its data when the count is 1 to 8 (a double) and the destination,
// less one, is the position of an entry of rows 1..16 of |table|; a write request (kind 2: kind,
// offset, count, then count bytes) is stepped over; kind 0 ends the walk; any other kind is
// overwritten with 0 and ends it; a record whose header or data does not fit ends it untouched.
inline void DecodeBlock(uint8_t* block, size_t size, MappingEntry (*table)[kControlCount]) {
    size_t at = 0;
    for (;;) {
        if (at + 4 > size) return;
        uint32_t kind = Word(block + at);
        if (kind == 0) return;
        if (kind == 1) {
            if (at + 16 > size) return;
            uint64_t count = Word(block + at + 8);
            uint64_t position = (uint64_t)Word(block + at + 12) - 1;  // a destination of 0 names nothing
            if (at + 16 + count > size) return;
            bool named = Word(block + at + 12) != 0 && position >= kControlCount &&
                         position < (uint64_t)(kDeviceCount + 1) * kControlCount;
            if (count >= 1 && count <= 8 && named) {
                uint8_t* buffer = table[position / kControlCount][position % kControlCount].valueBuffer;
                for (uint64_t i = 0; i < count; ++i) buffer[i] = block[at + 16 + i];
            }
            at += 16 + (size_t)count;
        } else if (kind == 2) {
            if (at + 12 > size) return;
            uint64_t count = Word(block + at + 8);
            if (at + 12 + count > size) return;
            at += 12 + (size_t)count;
        } else {
            for (int i = 0; i < 4; ++i) block[at + i] = 0;
            return;
        }
    }
}

}  // namespace oracle
