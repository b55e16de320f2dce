// The README's table of fields says what each size reads. This test holds the conversion to it:
// sizes 1 to 3 read an unsigned value, a negative size a signed one, and size 4 a signed 32-bit
// value, as -4 does; the README's row must say so in those words.
#include <string>

#include "feeder_support.h"

using namespace feedertest;

namespace {

std::string ReadmeSizeRow() {
    std::string all = fake::ReadTextFile(QM_SOURCE_DIR "/README.md");
    size_t at = all.find("\n| size |");
    if (at == std::string::npos) return "";
    return all.substr(at + 1, all.find('\n', at + 1) - at - 1);
}

TEST(ReadmeSizes, EachSizeReadsWhatTheReadmeSays) {
    // A buffer of all ones over a range of -1 to 1: read signed it is -1, the range's low end
    // (32768 on the driver's scale); read unsigned it is far above the range, held at 1.
    struct {
        int8_t size;
        bool isSigned;
    } cases[] = {{1, false}, {2, false}, {3, false}, {4, true}, {-1, true}, {-2, true}, {-3, true}, {-4, true}};
    for (const auto& c : cases) {
        SetEntry(1, kControlX, 0x0BC2, c.size, 0, -1, 1);
        SetBuffer(1, kControlX, 0xFFFFFFFFu);
        PrimeDevices(1);
        DeviceReport report = {};
        ConvertAxes(1, &report);
        EXPECT_EQ(*ReportAxis(&report, kControlX), c.isSigned ? 32768 : 1)
            << "size " << (int)c.size << " should read " << (c.isSigned ? "signed" : "unsigned");
    }
    std::string row = ReadmeSizeRow();
    ASSERT_FALSE(row.empty()) << "the README has no row for the size field";
    for (const char* words : {"Sizes 1 to 3 read an unsigned value", "a negative size (-1 to -4) reads a signed one",
                              "size 4 reads a signed 32-bit value"}) {
        EXPECT_NE(row.find(words), std::string::npos) << "the README's size row does not say \"" << words
                                                      << "\": " << row;
    }
}

}  // namespace
