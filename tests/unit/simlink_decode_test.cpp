// Decoding returned blocks, the well-formed and the damaged: what is copied, what is stepped over,
// and where the walk stops. Blocks are built byte by byte in buffers of their exact size, so the
// sanitizer sees any read or write past their end. The program's decoder is held to the plain walk
// of decode_oracle.h byte for byte, and both to the expectations written out here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/config.h"
#include "decode_oracle.h"
#include "simlink/simlink.h"

namespace {

// Builds a block of packed records.
struct Block {
    std::vector<uint8_t> bytes;

    Block& Field(uint32_t value) {
        uint8_t raw[4];
        memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
        return *this;
    }
    Block& Data(std::vector<uint8_t> data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    Block& Read(uint32_t count, uint32_t destination, std::vector<uint8_t> data) {
        return Field(kReadRequestKind).Field(0x0BC0).Field(count).Field(destination).Data(data);
    }
    Block& Write(uint32_t count, std::vector<uint8_t> data) {
        return Field(kWriteRequestKind).Field(0x0BC0).Field(count).Data(data);
    }
};

uint32_t Ref(int device, int control) { return ValueBufferReference(device, control); }

// The entry's whole value buffer: room for a double.
std::vector<uint8_t> Buffer(int device, int control) {
    const uint8_t* b = MappingTable[device][control].valueBuffer;
    return std::vector<uint8_t>(b, b + sizeof MappingTable[device][control].valueBuffer);
}

// |bytes| and then zeros, as long as a value buffer.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
    bytes.resize(sizeof MappingTable[0][0].valueBuffer, 0);
    return bytes;
}

// Decodes a copy of |block| held in memory of exactly its size; returns the copy afterwards. With |byOracle| the copy is decoded by
// the oracle into the MappingTable instead of by the program's decoder.
std::vector<uint8_t> DecodeExact(const Block& block, bool byOracle = false) {
    size_t size = block.bytes.size();
    uint8_t* exact = new uint8_t[size ? size : 1];
    if (size) memcpy(exact, block.bytes.data(), size);
    if (byOracle) {
        oracle::DecodeBlock(exact, size, MappingTable);
    } else {
        DecodeBlock(exact, size);
    }
    std::vector<uint8_t> after(exact, exact + size);
    delete[] exact;
    return after;
}

struct Expectation {
    int device, control;
    std::vector<uint8_t> value;
};

struct DecodeCase {
    const char* name;
    Block block;
    std::vector<Expectation> expected;  // value buffers after decoding; all others stay zero
    size_t zeroedKindAt;                // where an unknown kind must read 0 after (SIZE_MAX: none)
};

std::vector<DecodeCase> Cases() {
    const size_t none = SIZE_MAX;
    return {
        {"sizes 1 to 4",
         Block().Read(1, Ref(1, 0), {0x01}).Read(2, Ref(1, 1), {0x02, 0x12}).Read(3, Ref(1, 2), {3, 4, 5})
             .Read(4, Ref(1, 3), {6, 7, 8, 9}).Field(0),
         {{1, 0, {1, 0, 0, 0}}, {1, 1, {2, 0x12, 0, 0}}, {1, 2, {3, 4, 5, 0}}, {1, 3, {6, 7, 8, 9}}}, none},
        {"write request stepped over",
         Block().Write(3, {0xAA, 0xBB, 0xCC}).Read(2, Ref(2, 0), {0x34, 0x12}).Field(0),
         {{2, 0, {0x34, 0x12, 0, 0}}}, none},
        {"write request of count 0", Block().Write(0, {}).Read(1, Ref(2, 1), {7}).Field(0), {{2, 1, {7, 0, 0, 0}}}, none},
        {"reference 0 copies nothing and advances by 16 + count",
         Block().Read(2, 0, {0x55, 0x66}).Read(1, Ref(2, 2), {9}).Field(0), {{2, 2, {9, 0, 0, 0}}}, none},
        {"count 0 copies nothing and advances by 16",
         Block().Read(0, Ref(3, 0), {}).Read(1, Ref(3, 1), {4}).Field(0), {{3, 1, {4, 0, 0, 0}}}, none},
        {"kind 3 ends the walk and reads 0 after",
         Block().Read(1, Ref(4, 0), {1}).Field(3).Field(0).Field(0).Field(0).Read(1, Ref(4, 1), {2}).Field(0),
         {{4, 0, {1, 0, 0, 0}}}, 17},
        {"kind -1 ends the walk and reads 0 after",
         Block().Field(0xFFFFFFFF).Read(1, Ref(4, 2), {2}).Field(0), {}, 0},
        {"terminator ends the walk", Block().Field(0).Read(1, Ref(4, 3), {2}), {}, none},
        // Damaged blocks.
        {"count 8 copies a double's eight bytes",
         Block().Read(8, Ref(5, 3), {1, 2, 3, 4, 5, 6, 7, 8}).Field(0), {{5, 3, {1, 2, 3, 4, 5, 6, 7, 8}}}, none},
        {"count 5 copies five bytes", Block().Read(5, Ref(5, 4), {1, 2, 3, 4, 5}).Field(0), {{5, 4, {1, 2, 3, 4, 5}}}, none},
        {"count above 8 copies nothing",
         Block().Read(9, Ref(5, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9}).Read(1, Ref(5, 1), {6}).Field(0), {{5, 1, {6, 0, 0, 0}}}, none},
        {"reference past the table copies nothing",
         Block().Read(2, Ref(16, 15) + 1, {1, 2}).Read(1, Ref(5, 2), {3}).Field(0), {{5, 2, {3, 0, 0, 0}}}, none},
        {"reference to row 0 copies nothing", Block().Read(2, Ref(0, 15), {1, 2}).Field(0), {}, none},
        {"reference 0xFFFFFFFF copies nothing", Block().Read(2, 0xFFFFFFFF, {1, 2}).Field(0), {}, none},
        {"read data past the end", Block().Read(1, Ref(6, 0), {1}).Read(4, Ref(6, 1), {1, 2, 3}),
         {{6, 0, {1, 0, 0, 0}}}, none},
        {"read count near 2^32", Block().Read(0xFFFFFFF0, Ref(6, 2), {1, 2, 3, 4}).Field(0), {}, none},
        {"read header cut short", Block().Read(1, Ref(6, 3), {1}).Field(1).Field(0x0BC0).Field(1), {{6, 3, {1, 0, 0, 0}}}, none},
        {"write count past the end", Block().Write(100, {1, 2}).Read(1, Ref(7, 0), {1}).Field(0), {}, none},
        {"write count of 2^32 - 1", Block().Write(0xFFFFFFFF, {}).Field(0), {}, none},
        {"write header cut short", Block().Field(kWriteRequestKind).Field(1), {}, none},
        {"kind cut short", Block().Read(1, Ref(7, 1), {8}).Data({1, 0}), {{7, 1, {8, 0, 0, 0}}}, none},
        {"no terminator, records to the very end", Block().Read(4, Ref(7, 2), {1, 2, 3, 4}),
         {{7, 2, {1, 2, 3, 4}}}, none},
        {"empty block", Block(), {}, none},
    };
}

// The program's decoder and the oracle each meet every expectation.
TEST(DecodeBlock, CopiesStepsOverAndStopsAsTheBlockSays) {
    for (const DecodeCase& c : Cases()) {
      for (bool byOracle : {false, true}) {
        SCOPED_TRACE(byOracle ? "the oracle" : "the program's decoder");
        memset(MappingTable, 0, sizeof MappingTable);
        std::vector<uint8_t> after = DecodeExact(c.block, byOracle);
        std::vector<uint8_t> expectedBytes = c.block.bytes;
        if (c.zeroedKindAt != SIZE_MAX) memset(expectedBytes.data() + c.zeroedKindAt, 0, 4);
        EXPECT_EQ(after, expectedBytes) << c.name << ": the block itself changed unexpectedly";
        for (int device = 0; device <= kDeviceCount; ++device) {
            for (int control = 0; control < kControlCount; ++control) {
                std::vector<uint8_t> expected = Padded({});
                for (const Expectation& e : c.expected) {
                    if (e.device == device && e.control == control) expected = Padded(e.value);
                }
                EXPECT_EQ(Buffer(device, control), expected)
                    << c.name << ": value buffer of device " << device << " control " << control;
            }
        }
      }
    }
}

// Only value buffers ever change: the ranges, offsets and sizes around them stay as loaded.
TEST(DecodeBlock, WritesNothingButValueBuffers) {
    memset(MappingTable, 0x5C, sizeof MappingTable);
    Block block;
    for (int device = 1; device <= kDeviceCount; ++device) {
        for (int control = 0; control < kControlCount; ++control) {
            block.Read(4, Ref(device, control), {0xA1, 0xA2, 0xA3, 0xA4});
        }
    }
    block.Field(0);
    ASSERT_EQ(block.bytes.size(), 5124u) << "the largest block this system builds";
    DecodeExact(block);
    for (int device = 0; device <= kDeviceCount; ++device) {
        for (int control = 0; control < kControlCount; ++control) {
            MappingEntry expected;
            memset(&expected, 0x5C, sizeof expected);
            if (device > 0) memcpy(expected.valueBuffer, "\xA1\xA2\xA3\xA4", 4);
            EXPECT_EQ(memcmp(&MappingTable[device][control], &expected, sizeof expected), 0)
                << "entry of device " << device << " control " << control << " holds "
                << testing::PrintToString(Buffer(device, control));
        }
    }
}

// --- a host's answer, damaged ---

// The table and the block after decoding |answer|, cut to |size| bytes: by the program's decoder,
// or by the oracle.
std::vector<uint8_t> DecodeOneWay(const std::vector<uint8_t>& answer, size_t size, bool byOracle) {
    memset(MappingTable, 0, sizeof MappingTable);
    std::vector<uint8_t> block(answer.begin(), answer.begin() + (ptrdiff_t)size);  // exactly |size|
    if (!byOracle) {
        DecodeBlock(block.data(), size);
    } else {
        oracle::DecodeBlock(block.data(), size, MappingTable);
    }
    std::vector<uint8_t> after((const uint8_t*)MappingTable, (const uint8_t*)MappingTable + sizeof MappingTable);
    after.insert(after.end(), block.begin(), block.end());
    return after;
}

// The decoder trusts nothing the host may have changed in the requests the cycle sent: for every
// damage to a header, the terminator or the block's length, it leaves the table and the block
// exactly as the oracle does.
TEST(DecodeBlock, LeavesWhatTheWalkLeavesWhateverTheHostChanged) {
    Block sent;
    struct {
        uint16_t offset;
        uint32_t count, destination;
    } reads[] = {
        {0x0100, 2, Ref(1, kControlX)},    {0x0104, 4, Ref(1, kControlBtns1)}, {0x0108, 1, Ref(2, kControlR)},
        {0x010C, 3, Ref(16, kControlPov4)}, {0x0110, 0, Ref(3, kControlY)},     {0x0114, 2, 0},  // names no entry
        {0x0118, 4, Ref(4, kControlPov1)},
    };
    std::vector<size_t> starts;
    for (const auto& r : reads) {
        starts.push_back(sent.bytes.size());
        sent.Field(kReadRequestKind).Field(r.offset).Field(r.count).Field(r.destination);
        sent.Data(std::vector<uint8_t>(r.count, 0));
    }
    // The host's answer: every data byte filled, the terminator after the records.
    std::vector<uint8_t> answer = sent.bytes;
    answer.resize(answer.size() + 4, 0);
    for (size_t n = 0; n < starts.size(); ++n) {
        for (uint32_t i = 0; i < reads[n].count; ++i) answer[starts[n] + 16 + i] = (uint8_t)(0xA0 + 16 * n + i);
    }
    const size_t end = sent.bytes.size();
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"none", 0, kReadRequestKind},
        {"record 2 made a write request", starts[2], kWriteRequestKind},
        {"record 2 of an unknown kind", starts[2], 9},
        {"record 0 ends the block", starts[0], 0},
        {"record 1's count one less", starts[1] + 8, 3},
        {"record 1's count past the view", starts[1] + 8, 5000},
        {"record 3's destination another entry", starts[3] + 12, Ref(5, kControlV)},
        {"record 3's destination none", starts[3] + 12, 0},
        {"record 6's destination past the table", starts[6] + 12, 0x10000},
        {"record 0's offset", starts[0] + 4, 0x0999},
        {"the terminator a read past the end", end, kReadRequestKind},
        {"the terminator a write", end, kWriteRequestKind},
        {"the terminator an unknown kind", end, 0x55},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> damaged = answer;
        memcpy(damaged.data() + d.at, &d.value, 4);
        damaged.resize(kLinkViewSize + 8, 0);  // room to cut it anywhere below
        for (size_t size : {(size_t)kLinkViewSize, end + 8, end + 4, end + 3, end - 1, starts[4] + 10, (size_t)20}) {
            SCOPED_TRACE(std::string(d.what) + ", block of " + std::to_string(size) + " bytes");
            std::vector<uint8_t> walked = DecodeOneWay(damaged, size, true);
            std::vector<uint8_t> decoded = DecodeOneWay(damaged, size, false);
            ASSERT_EQ(decoded.size(), walked.size());
            size_t first = 0;
            while (first < walked.size() && walked[first] == decoded[first]) ++first;
            EXPECT_EQ(first, walked.size()) << "the first byte that differs, of " << sizeof MappingTable
                                            << " table bytes and then the block's";
        }
    }
}

}  // namespace

namespace {

// Two records naming one value buffer, a 2-byte read and then a 4-byte one: the walk leaves the
// second's four bytes over the first's two, so the decoder must copy in record order.
TEST(DecodeBlock, RecordsSharingABufferAreCopiedInRecordOrder) {
    Block block;
    block.Read(2, Ref(2, kControlZ), {0xB1, 0xB2}).Read(4, Ref(2, kControlZ), {0xA1, 0xA2, 0xA3, 0xA4});
    block.Read(2, Ref(2, kControlU), {0xC1, 0xC2}).Field(0);
    std::vector<uint8_t> answer = block.bytes;
    answer.resize(kLinkViewSize, 0);
    std::vector<uint8_t> walked = DecodeOneWay(answer, kLinkViewSize, true);
    std::vector<uint8_t> decoded = DecodeOneWay(answer, kLinkViewSize, false);
    EXPECT_EQ(Buffer(2, kControlZ), Padded({0xA1, 0xA2, 0xA3, 0xA4}))
        << "the second record's four bytes over the first's two";
    EXPECT_EQ(Buffer(2, kControlU), Padded({0xC1, 0xC2}));
    EXPECT_TRUE(walked == decoded) << "the decoder left the table or the block otherwise than the walk";
}

}  // namespace
