// Fuzzes the program's decoding of answered blocks against the plain walk of the unit tests'
// oracle, byte for byte (the table and the block after decoding), two ways per input: the input
// as a whole view of its own exact size, and the real exchange (requests appended as the cycle
// appends them, carried out by the fake host, then overwritten in part by the input as a damaged
// host would). Either way nothing
// outside the view may be read or written, and nothing but value buffers may change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/unit/decode_oracle.h"
#include "config/config.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "simlink/simlink.h"

namespace {

const uint8_t kFill = 0x5C;
const uint8_t* g_damage;
size_t g_damageSize;
size_t g_damageAt;
uint8_t* g_view;                     // the view the host last answered in
uint8_t g_answered[kLinkViewSize];   // what the program's decoder was given
MappingEntry g_oracleTable[kDeviceCount + 1][kControlCount];

LRESULT AnswerThenDamage(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    fake::AnswerBlocks(view, timeout, answer);
    size_t at = g_damageAt;
    size_t size = g_damageSize < kLinkViewSize - at ? g_damageSize : kLinkViewSize - at;
    if (size != 0) memcpy(view + at, g_damage, size);
    memcpy(g_answered, view, kLinkViewSize);
    g_view = view;
    return 1;
}

bool OpenFuzzLink() {
    SimulatorWindow = (HWND)(uintptr_t)0x5150;
    fake::SetHost(AnswerThenDamage);
    return OpenLink() == 1;
}

// Every byte of the table but the value buffers still holds the fill.
void CheckTableUntouched() {
    for (int device = 0; device <= kDeviceCount; ++device) {
        for (int control = 0; control < kControlCount; ++control) {
            MappingEntry expected;
            memset(&expected, kFill, sizeof expected);
            MappingEntry actual = MappingTable[device][control];
            memcpy(actual.valueBuffer, expected.valueBuffer, sizeof actual.valueBuffer);
            if (memcmp(&actual, &expected, sizeof actual) != 0) abort();
            if (device == 0 && memcmp(MappingTable[0][control].valueBuffer, expected.valueBuffer, 4) != 0) {
                abort();  // row 0 is no device: no reference may name it
            }
        }
    }
}

// The program's table and block against the oracle's, byte for byte.
void CheckAgainstOracle(const uint8_t* block, const uint8_t* oracleBlock, size_t size, const char* way) {
    if (memcmp(MappingTable, g_oracleTable, sizeof MappingTable) != 0) {
        fprintf(stderr, "decoder_fuzz, %s: the table differs from the oracle's\n", way);
        abort();
    }
    if (memcmp(block, oracleBlock, size) != 0) {
        fprintf(stderr, "decoder_fuzz, %s: the block differs from the oracle's\n", way);
        abort();
    }
}

uint32_t Take32(const uint8_t*& data, size_t& size) {
    uint32_t value = 0;
    size_t n = size < 4 ? size : 4;
    memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = OpenFuzzLink();
    if (!opened) abort();
    fake::ClearCalls();

    // 1. The input as a view of its own.
    memset(MappingTable, kFill, sizeof MappingTable);
    memset(g_oracleTable, kFill, sizeof g_oracleTable);
    uint8_t* block = (uint8_t*)malloc(size ? size : 1);
    uint8_t* oracleBlock = (uint8_t*)malloc(size ? size : 1);
    if (size) memcpy(block, data, size);
    if (size) memcpy(oracleBlock, data, size);
    DecodeBlock(block, size);
    oracle::DecodeBlock(oracleBlock, size, g_oracleTable);
    CheckAgainstOracle(block, oracleBlock, size, "the input as a block");
    free(block);
    free(oracleBlock);
    CheckTableUntouched();

    // 2. Requests appended, carried out, then damaged: a count of requests, seven bytes each
    // (offset, count, a destination byte turned into a reference near the table), then where the
    // damage goes (inside the records or just past them) and the damage itself.
    memset(MappingTable, kFill, sizeof MappingTable);
    if (size == 0) return 0;
    int requests = data[0] % 64;
    ++data;
    --size;
    size_t used = 0;  // at most 63 records of 23 bytes: far inside the view
    for (int i = 0; i < requests && size >= 7; ++i) {
        uint16_t offset = (uint16_t)(data[0] | data[1] << 8);
        uint32_t count = data[2] % 8;
        uint32_t destination = (uint32_t)(data[3] | data[4] << 8 | data[5] << 16 | data[6] << 24);
        if (destination & 0x80000000u) destination %= (kDeviceCount + 2) * kControlCount + 2;
        AppendReadRequest(offset, count, destination);
        used += kReadRequestHeader + count;
        data += 7;
        size -= 7;
    }
    g_damageAt = Take32(data, size) % (used + 8);
    g_damage = data;
    g_damageSize = size;
    if (ProcessRequestBlock() != 1) abort();
    memset(g_oracleTable, kFill, sizeof g_oracleTable);
    oracle::DecodeBlock(g_answered, kLinkViewSize, g_oracleTable);
    CheckAgainstOracle(g_view, g_answered, kLinkViewSize, "appended requests answered and damaged");
    CheckTableUntouched();
    return 0;
}
