// The log reader: each line the program writes, and each a damaged or foreign log may hold, to
// the event it stands for.
#include <gtest/gtest.h>

#include <string>

#include "plot/plot.h"

namespace {

struct LineCase {
    const char* what;
    std::string line;  // its bytes, line end included
    LogLineKind kind;
    uint32_t stamp;
    int device;
    int control;
    HatReading hat;
    int32_t value;
    const char* text;  // messages, errors, continuations; nullptr: not looked at
    int continues;
};

const char* KindName(LogLineKind k) {
    static const char* const kNames[] = {"batch end", "banner", "change", "error",
                                         "message", "continuation", "truncated", "junk"};
    return kNames[k];
}

// Every control kind, both hat kinds, errors, banners, line feeds, a cut last line and junk.
const LineCase kLines[] = {
    // Axes: the centred scale's ends and the value of an axis with no source.
    {"axis X", "     2050: Joy 1: X = 0\r\n", kLineChange, 2050, 1, 0, kHatOff, 0, nullptr, 0},
    {"axis T, lowest", "       50: Joy 16: T = -16384\r\n", kLineChange, 50, 16, 7, kHatOff, -16384, nullptr, 0},
    {"axis R, highest", "       50: Joy 2: R = 16383\r\n", kLineChange, 50, 2, 3, kHatOff, 16383, nullptr, 0},
    {"axis without source", "       50: Joy 2: V = 16384\r\n", kLineChange, 50, 2, 5, kHatOff, 16384, nullptr, 0},
    // Button groups: the two-blank label, the eleven-character one, the top bit.
    {"buttons 0-31", "      100: Joy 1: Btns  0-31 = x00008005\r\n", kLineChange, 100, 1, 8, kHatOff, 0x8005, nullptr, 0},
    {"buttons 32-63", "      100: Joy 1: Btns 32-63 = xFFFFFFFF\r\n", kLineChange, 100, 1, 9, kHatOff, -1, nullptr, 0},
    {"buttons 96-127", "      100: Joy 3: Btns 96-127 = x80000000\r\n", kLineChange, 100, 3, 11, kHatOff,
     INT32_MIN, nullptr, 0},
    // Continuous hats: off, the scale's ends, two decimals.
    {"continuous off", "     2050: Joy 1: POV1 = Off\r\n", kLineChange, 2050, 1, 12, kHatOff, -1, nullptr, 0},
    {"continuous 0.00", "     2100: Joy 1: POV2 = 0.00\r\n", kLineChange, 2100, 1, 13, kHatDegrees, 0, nullptr, 0},
    {"continuous 359.99", "     2100: Joy 1: POV4 = 359.99\r\n", kLineChange, 2100, 1, 15, kHatDegrees, 35999, nullptr, 0},
    {"continuous 90.05", "     2100: Joy 1: POV3 = 90.05\r\n", kLineChange, 2100, 1, 14, kHatDegrees, 9005, nullptr, 0},
    // 4-way hats: every compass point.
    {"4-way North", "      150: Joy 2: POV1 = North\r\n", kLineChange, 150, 2, 12, kHatCompass, 0, nullptr, 0},
    {"4-way East", "      150: Joy 2: POV2 = East\r\n", kLineChange, 150, 2, 13, kHatCompass, 1, nullptr, 0},
    {"4-way South", "      150: Joy 2: POV3 = South\r\n", kLineChange, 150, 2, 14, kHatCompass, 2, nullptr, 0},
    {"4-way West", "      150: Joy 2: POV4 = West\r\n", kLineChange, 150, 2, 15, kHatCompass, 3, nullptr, 0},
    // Stamps: the first line of a run, nine digits, printed negative after 2^31 ms.
    {"stamp 0", "        0: Joy 1: X = 1\r\n", kLineChange, 0, 1, 0, kHatOff, 1, nullptr, 0},
    {"stamp of nine digits", " 123456789: Joy 1: X = 1\r\n", kLineChange, 123456789, 1, 0, kHatOff, 1, nullptr, 0},
    {"stamp past 2^31", "-2147483648: Joy 1: X = 1\r\n", kLineChange, 0x80000000u, 1, 0, kHatOff, 1, nullptr, 0},
    // Errors, as ReportError writes them.
    {"error with a code", "     4200: Error 2 reported: failed to send message to KAVORN\r\n", kLineError, 4200, 0, 0,
     kHatOff, 2, "failed to send message to KAVORN", 0},
    {"error without a code", "       50: Error: Not able to find FS: please run it first\r\n", kLineError, 50, 0, 0,
     kHatOff, 0, "Not able to find FS: please run it first", 0},
    {"error with a negative code", "       50: Error -5 reported: x\r\n", kLineError, 50, 0, 0, kHatOff, -5, "x", 0},
    // Messages, and the two-line message of acquisition with its rest on the next line.
    {"message", "        0: vJoy device 1 is free\r\n", kLineMessage, 0, 0, 0, kHatOff, 0, "vJoy device 1 is free", 0},
    {"console event", "     9000: Console: CTRL+C received!\r\n", kLineMessage, 9000, 0, 0, kHatOff, 0,
     "Console: CTRL+C received!", 0},
    {"first line of a two-line message", "        0: vJoy device 3 is not installed or disabled\n", kLineMessage, 0,
     0, 0, kHatOff, 0, "vJoy device 3 is not installed or disabled", 1},
    {"rest of a two-line message", "Cannot continue\r\n", kLineContinuation, 0, 0, 0, kHatOff, 0, "Cannot continue", 0},
    // Banners and the batches' bare line feed.
    {"opening banner", "********* \"Quillmere\" Log file opened *********\r\n", kLineBanner, 0, 0, 0, kHatOff, 0,
     nullptr, 0},
    {"closing banner", "********* \"Quillmere\" Log file closed *********\r\n", kLineBanner, 0, 0, 0, kHatOff, 0,
     nullptr, 0},
    {"bare line feed", "\n", kLineBatchEnd, 0, 0, 0, kHatOff, 0, nullptr, 0},
    // A log whose writer stopped mid-line.
    {"truncated last line", "     2100: Joy 1: X = 12", kLineTruncated, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"truncated after its CR", "     2100: Joy 1: X = 12\r", kLineTruncated, 0, 0, 0, kHatOff, 0, nullptr, 0},
    // Junk: damaged change lines, damaged stamps, foreign text.
    {"device 0", "       50: Joy 0: X = 1\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"device 17", "       50: Joy 17: X = 1\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"unknown label", "       50: Joy 1: Q = 1\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"key name for a button label", "       50: Joy 1: Btns1 = x00000001\r\n", kLineJunk, 0, 0, 0, kHatOff, 0,
     nullptr, 0},
    {"axis value beyond the field", "       50: Joy 1: X = 16385\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"axis value cut", "       50: Joy 1: X = \r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"buttons in lower case", "       50: Joy 1: Btns  0-31 = x0000abcd\r\n", kLineJunk, 0, 0, 0, kHatOff, 0,
     nullptr, 0},
    {"buttons with seven digits", "       50: Joy 1: Btns  0-31 = x0000ABC\r\n", kLineJunk, 0, 0, 0, kHatOff, 0,
     nullptr, 0},
    {"hat with one decimal", "       50: Joy 1: POV1 = 90.0\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"hat at minus zero, never printed", "       50: Joy 1: POV1 = -0.00\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"hat just below zero", "       50: Joy 1: POV1 = -0.50\r\n", kLineChange, 50, 1, 12, kHatDegrees, -50, nullptr, 0},
    {"hat with a foreign word", "       50: Joy 1: POV1 = Up\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"change line cut by a line feed", "       50: Joy 1: X = 5\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    // A line without a valid stamp but with its CR LF can only be the rest of a two-line message;
    // whether one is open is the model's to know (ReadLog skips it otherwise, tested there).
    {"stamp too narrow", "     50: Joy 1: X = 5\r\n", kLineContinuation, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"stamp without its blank", "123456789: Joy 1: X = 5\r\n", kLineContinuation, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"stamp with a leading zero", "       050: Joy 1: X = 5\r\n", kLineContinuation, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"carriage return inside", "       50: Joy 1:\r X = 5\r\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"NUL inside", std::string("       50: Joy 1: X = 5\0\r\n", 26), kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"foreign line with LF only", "some other program's line\n", kLineJunk, 0, 0, 0, kHatOff, 0, nullptr, 0},
    {"console header", "Console Started ...\r\n", kLineContinuation, 0, 0, 0, kHatOff, 0, "Console Started ...", 0},
};

TEST(PlotReadLine, EveryLineKind) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.what);
        LogEvent e;
        LogLineKind kind = ParseLogLine(c.line.data(), c.line.size(), &e);
        ASSERT_EQ(kind, e.kind);
        ASSERT_EQ(KindName(kind), std::string(KindName(c.kind)));
        if (kind == kLineJunk || kind == kLineTruncated) {
            EXPECT_NE(e.why, nullptr);
            continue;
        }
        if (kind == kLineChange || kind == kLineError || kind == kLineMessage) { EXPECT_EQ(e.stamp, c.stamp); }
        EXPECT_EQ(e.continues, c.continues);
        if (kind == kLineChange) {
            EXPECT_EQ(e.device, c.device);
            EXPECT_EQ(kChangeLabels[e.control], std::string(kChangeLabels[c.control]));
            if (c.control >= kFirstHat) { EXPECT_EQ(e.hat, c.hat); }
            if (c.control < kFirstHat || c.hat != kHatOff) { EXPECT_EQ(e.value, c.value); }
        }
        if (kind == kLineError) { EXPECT_EQ(e.errorCode, c.value); }
        if (c.text != nullptr) { EXPECT_EQ(std::string(e.text, e.textLength), c.text); }
    }
}

TEST(PlotReadLine, BannersSayWhichEnd) {
    const std::string opened = "********* \"Quillmere\" Log file opened *********\r\n";
    const std::string closed = "********* \"Quillmere\" Log file closed *********\r\n";
    LogEvent e;
    ParseLogLine(opened.data(), opened.size(), &e);
    EXPECT_EQ(e.opened, 1);
    ParseLogLine(closed.data(), closed.size(), &e);
    EXPECT_EQ(e.opened, 0);
}

// Each line, cut anywhere short of its line feed, is never read as a value: a cut "X = 1234"
// must not pass for "X = 12".
TEST(PlotReadLine, EveryCutIsTruncated) {
    const std::string line = "     2100: Joy 1: Btns  0-31 = x00008005\r\n";
    for (size_t n = 1; n < line.size(); ++n) {
        LogEvent e;
        EXPECT_EQ(ParseLogLine(line.data(), n, &e), kLineTruncated) << "cut at " << n;
    }
}

}  // namespace
