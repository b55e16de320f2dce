// 32-bit fields read and written at any byte. The link's records are packed one after another,
// and a report's fields are addressed by byte offset, so a field may sit where a plain load of a
// uint32_t would be a misaligned access; a four-byte copy is always allowed and compiles to the
// same single move where the machine permits it. Host byte order, which is the order of both the
// shared view and the report on every machine this program runs on.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t LoadField(const uint8_t* at) {
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

inline void StoreField(uint8_t* at, uint32_t value) { memcpy(at, &value, sizeof value); }
