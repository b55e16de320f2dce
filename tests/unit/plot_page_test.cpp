// The run read from a whole log, and the page drawn from it: what a cut, damaged or late-begun
// log still gives, what the page shows of each series, and that a long run stays light.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "plot/page_internal.h"
#include "text_support.h"

namespace {

const char kOpened[] = "********* \"Quillmere\" Log file opened *********\r\n";
const char kClosed[] = "********* \"Quillmere\" Log file closed *********\r\n";

// Reads |log| into |run| and returns what went to standard error.
std::string Read(const std::string& log, PlotRun* run) {
    FILE* err = tmpfile();
    ReadLog(log.data(), log.size(), "test.log", run, err);
    std::string text;
    rewind(err);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, err)) > 0) text.append(buffer, n);
    fclose(err);
    return text;
}

// Where |text| first fails to be well-formed UTF-8; npos when it never does.
size_t Utf8Fault(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return i;
        for (size_t k = 1; k < n; ++k) {
            if (((unsigned char)text[i + k] & 0xC0) != 0x80) return i;
        }
        unsigned char second = n > 1 ? (unsigned char)text[i + 1] : 0x80;
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F)) {
            return i;
        }
        i += n;
    }
    return std::string::npos;
}

struct LogCase {
    const char* what;
    std::string log;
    uint64_t changes, errors, skipped, marks;
    uint32_t firstTime, lastTime;
    const char* stderrHas;  // a skipped line's report must name it; nullptr: nothing skipped
};

const LogCase kLogs[] = {
    {"a whole run",
     std::string(kOpened) + "        0: vJoy device 1 is free\r\n       50: Joy 1: X = 0\r\n       50: Joy 1: POV1 = Off\r\n\n"
         "      100: Joy 1: X = 120\r\n\n" + kClosed,
     3, 0, 0, 1, 0, 100, nullptr},
    {"killed mid-line",
     std::string(kOpened) + "       50: Joy 1: X = 0\r\n\n      100: Joy 1: X = 12",
     1, 0, 1, 0, 50, 50, "test.log:4: skipped: last line cut off"},
    {"damaged and foreign lines",
     std::string(kOpened) + "       50: Joy 1: X = 0\r\ngarbage\n       60: Joy 1: X = 1x\r\n      70: Joy 1: X = 5\r\n"
         "      100: Joy 1: X = 7\r\n",
     2, 0, 3, 0, 50, 100, "test.log:3: skipped: no stamp and no CR LF: \"garbage\""},
    {"logging switched on mid-way: stamps start late, only changes appear",
     std::string(kOpened) + "    35000: Joy 2: Y = -40\r\n\n    35050: Joy 2: Y = -41\r\n\n",
     2, 0, 0, 0, 35000, 35050, nullptr},
    {"a two-line message and an error",
     std::string(kOpened) + "      100: vJoy device 3 is already owned by another feeder\nCannot continue\r\n"
         "      150: Error 2 reported: failed to send message to KAVORN\r\n",
     0, 1, 0, 2, 100, 150, nullptr},
    {"text without a stamp, no message open",
     std::string(kOpened) + "       50: Joy 1: X = 0\r\nCannot continue\r\n",
     1, 0, 1, 0, 50, 50, "text without a stamp"},
    {"a stamp earlier than the line before",
     std::string(kOpened) + "      100: Joy 1: X = 0\r\n       50: Joy 1: X = 1\r\n",
     1, 0, 1, 0, 100, 100, "stamp earlier than the line before"},
    {"stamps past 2^31 ms go on in order",
     std::string(kOpened) + " 2147483647: Joy 1: X = 0\r\n-2147483646: Joy 1: X = 1\r\n",
     2, 0, 0, 0, 2147483647u, 2147483650u, nullptr},
    {"not a log at all", std::string("\x7f" "ELF\x02\x01\x01\n\x00\x00\n", 10), 0, 0, 2, 0, 0, 0, "test.log:2"},
};

TEST(PlotReadLog, WhatEachLogGives) {
    for (const LogCase& c : kLogs) {
        SCOPED_TRACE(c.what);
        PlotRun* run = new PlotRun();
        std::string err = Read(c.log, run);
        EXPECT_EQ(run->changes, c.changes);
        EXPECT_EQ(run->errors, c.errors);
        EXPECT_EQ(run->skipped, c.skipped);
        EXPECT_EQ(run->marks.size(), c.marks);
        EXPECT_EQ(run->firstTime, c.firstTime);
        EXPECT_EQ(run->lastTime, c.lastTime);
        // One line on standard error for each line skipped, and none otherwise.
        EXPECT_EQ((uint64_t)Occurrences(err, "\n"), c.skipped) << err;
        if (c.stderrHas != nullptr) {
            EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
        }
        delete run;
    }
}

TEST(PlotReadLog, TwoLineMessageIsOneMark) {
    PlotRun* run = new PlotRun();
    Read(kLogs[4].log, run);
    ASSERT_EQ(run->marks.size(), 2u);
    EXPECT_EQ(run->marks[0].text, "vJoy device 3 is already owned by another feeder\nCannot continue");
    EXPECT_EQ(run->marks[0].error, 0);
    EXPECT_EQ(run->marks[1].text, "Error 2 reported: failed to send message to KAVORN");
    EXPECT_EQ(run->marks[1].error, 1);
    delete run;
}

// The series keep the values as logged: hats as bearings, a compass point as its bearing.
TEST(PlotReadLog, SeriesValues) {
    std::string log = std::string(kOpened) +
                      "       50: Joy 3: POV1 = Off\r\n       50: Joy 3: POV2 = West\r\n"
                      "       50: Joy 4: POV1 = 359.99\r\n       50: Joy 4: Btns 96-127 = x80000000\r\n\n";
    PlotRun* run = new PlotRun();
    Read(log, run);
    ASSERT_EQ(run->series[3][kFirstHat].size(), 1u);
    EXPECT_EQ(run->series[3][kFirstHat][0].value, kHatOffValue);
    EXPECT_EQ(run->series[3][kFirstHat + 1][0].value, 27000);
    EXPECT_EQ(run->compassHat[3][kFirstHat + 1], 1);
    EXPECT_EQ(run->compassHat[4][kFirstHat], 0);
    EXPECT_EQ(run->series[4][kFirstHat][0].value, 35999);
    EXPECT_EQ((uint32_t)run->series[4][11][0].value, 0x80000000u);
    delete run;
}

std::string SamplePage(void) {
    std::ifstream in(QM_SOURCE_DIR "/tests/plot/sample.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string log = bytes.str();
    PlotRun* run = new PlotRun();
    Read(log, run);
    std::string page;
    WritePlotPage(*run, "sample.log", &page);
    delete run;
    return page;
}

// tests/plot/make_sample.py says what the sample's chart must hold.
TEST(PlotPage, SampleShowsEverySeries) {
    std::string page = SamplePage();
    EXPECT_EQ(Occurrences(page, "<section class=\"panel\""), 2);
    EXPECT_EQ(Occurrences(page, "class=\"axis-line\""), 3);
    EXPECT_EQ(Occurrences(page, "<g class=\"hat\""), 3);
    EXPECT_EQ(Occurrences(page, "<g class=\"lane\""), 5);
    EXPECT_EQ(Occurrences(page, "class=\"error-mark\""), 2);
    EXPECT_EQ(Occurrences(page, "class=\"message-mark\""), 2);
    for (const char* button : {"\"0\"", "\"1\"", "\"5\"", "\"32\"", "\"63\""}) {
        EXPECT_NE(page.find(std::string("data-button=") + button), std::string::npos) << button;
    }
    // Nothing is fetched: no external reference of any kind.
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find(" src="), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
}

// The path of one series inside the page, by the class of its element and its control.
std::string PathOf(const std::string& page, const std::string& group, const char* pathClass) {
    size_t at = page.find(group);
    if (at == std::string::npos) return "";
    at = page.find(std::string("class=\"") + pathClass + "\" d=\"", at);
    if (at == std::string::npos) return "";
    at = page.find("d=\"", at) + 3;
    return page.substr(at, page.find('"', at) - at);
}

// An axis that jumps between its ends at every line of a long run: the path is bounded by the
// columns, not the lines, and still reaches both ends.
TEST(PlotPage, LongRunStaysLight) {
    PlotRun* run = new PlotRun();
    run->anyTime = 1;
    run->firstTime = 0;
    const uint32_t kLines = 600000;  // ten minutes of a line every millisecond
    for (uint32_t t = 0; t < kLines; ++t) {
        run->series[1][0].push_back(PlotPoint{t, (t & 1) ? 16383 : -16384});
        run->series[1][kFirstButtonGroup].push_back(PlotPoint{t, (int32_t)(t & 1)});
    }
    run->lastTime = kLines - 1;
    run->changes = 2 * kLines;
    std::string page;
    WritePlotPage(*run, "long.log", &page);
    std::string axis = PathOf(page, "data-control=\"X\"", "axis-line");
    ASSERT_FALSE(axis.empty());
    EXPECT_LT(axis.size(), (size_t)kPlotColumns * 16);
    EXPECT_NE(axis.find("V0"), std::string::npos) << "the top of the strip (16383)";
    EXPECT_NE(axis.find("V39"), std::string::npos) << "the bottom of the strip (-16384)";
    // A button that flips within every column is one pale bar over the whole run.
    std::string mixed = PathOf(page, "data-button=\"0\"", "lane-mix");
    EXPECT_EQ(Occurrences(mixed, "M"), 1) << mixed;
    EXPECT_LT(page.size(), 100000u);
    delete run;
}

// A hat that is centred for a while lifts its line there and draws "off" instead.
TEST(PlotPage, CentredHatBreaksItsLine) {
    std::string log = std::string(kOpened) +
                      "        0: Joy 1: POV1 = 90.00\r\n\n     1000: Joy 1: POV1 = Off\r\n\n"
                      "     2000: Joy 1: POV1 = 180.00\r\n\n     3000: Joy 1: X = 0\r\n\n";
    PlotRun* run = new PlotRun();
    Read(log, run);
    std::string page;
    WritePlotPage(*run, "hat.log", &page);
    std::string line = PathOf(page, "data-control=\"POV1\"", "hat-line");
    std::string off = PathOf(page, "data-control=\"POV1\"", "hat-off");
    EXPECT_EQ(Occurrences(line, "M"), 2) << line;
    EXPECT_EQ(Occurrences(off, "M"), 1) << off;
    // The off bar covers the second second of the run's three, columns 320 to 639, and column 640,
    // whose time holds the last of "off" and the first of 180.00.
    EXPECT_NE(off.find("M430 "), std::string::npos) << off;
    EXPECT_NE(off.find("h321"), std::string::npos) << off;
    delete run;
}

// Texts from the log reach the page as text, never as markup.
TEST(PlotPage, TextIsEscaped) {
    std::string log = std::string(kOpened) + "       50: Error: <script>alert(1)</script> & \"x\"\r\n";
    PlotRun* run = new PlotRun();
    Read(log, run);
    std::string page;
    WritePlotPage(*run, "a<b>.log", &page);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;"), std::string::npos);
    EXPECT_NE(page.find("No change of any device"), std::string::npos);
    delete run;
}

// The log is read whole up to a limit: a file beyond it is refused before any byte is read, and
// a device that never ends is read no further than the limit.
TEST(PlotLogFile, ReadStopsAtTheLimit) {
    std::string small = testing::TempDir() + "small.log";
    {
        std::ofstream out(small, std::ios::binary);
        out << std::string(1000, 'x');
    }
    struct {
        const char* what;
        std::string path;
        uint64_t limit;
        int result;
        size_t atMost;
    } cases[] = {
        {"a file within the limit", small, 1000, kLogRead, 1000},
        {"a file one byte past it", small, 999, kLogTooLarge, 0},
        {"a device that never ends", "/dev/zero", 1 << 20, kLogTooLarge, 1 << 20},
        {"no such file", testing::TempDir() + "missing.log", 1000, kLogUnreadable, 0},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_EQ(ReadLogFile(c.path.c_str(), c.limit, &bytes), c.result) << c.what;
        EXPECT_LE(bytes.size(), c.atMost) << c.what;
    }
    std::string bytes;
    ASSERT_EQ(ReadLogFile(small.c_str(), 1000, &bytes), kLogRead);
    EXPECT_EQ(bytes, std::string(1000, 'x'));
    remove(small.c_str());
}

// An error's text, however long, is on the page once, cut at a few hundred characters with a
// mark saying how long it was; each panel's error line points to it. A character of two bytes,
// in UTF-8 or in Windows-1252 (one byte, two in the page), counts as one, and the cut splits none.
TEST(PlotPage, LongErrorTextIsCutAndWrittenOnce) {
    struct {
        const char* what;
        const char* character;  // in the log
        const char* onPage;
    } cases[] = {
        {"markup", "\"", "&quot;"},
        {"two bytes of UTF-8", "Ж", "Ж"},
        {"one byte of Windows-1252", "\xE9", "é"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (int i = 0; i < 100000; ++i) text += c.character;
        std::string log = std::string(kOpened) + "        0: Joy 1: X = 0\r\n\n        0: Joy 2: X = 0\r\n\n" +
                          "       50: Error: " + text + "\r\n      100: Joy 1: X = 5\r\n\n";
        PlotRun* run = new PlotRun();
        Read(log, run);
        std::string page;
        WritePlotPage(*run, "long.log", &page);
        EXPECT_EQ(Occurrences(page, "<section class=\"panel\""), 2);
        EXPECT_EQ(Occurrences(page, "[... cut: 100007 characters in all]"), 1);
        EXPECT_EQ(Occurrences(page, c.onPage), 300 - 7) << "the first 300 characters of \"Error: \" and the text";
        EXPECT_EQ(Occurrences(page, "error at 0.050 s: its text is on the red mark above the panels"), 2);
        EXPECT_EQ(Utf8Fault(page), std::string::npos);
        EXPECT_LT(page.size(), 40000u);
        delete run;
    }
}

// The log's text on the page, which is UTF-8: a character of the log is a well-formed UTF-8
// sequence, or else one byte of Windows-1252, decided character by character, so a line may hold
// both. Windows-1252's five unassigned bytes show as the replacement character; control
// characters, C1 ones included, as blanks; markup as text.
TEST(PlotPage, LogTextInUtf8) {
    struct {
        const char* what;
        std::string log;  // the log's bytes
        const char* page;
    } cases[] = {
        {"UTF-8 passes through", "Пример.exe", "Пример.exe"},
        {"four bytes of UTF-8", "\xF0\x9F\x98\x80", "😀"},
        {"Windows-1252 in the upper half", "Andr\xE9 \xA0\xFF", "André \u00A0ÿ"},
        {"Windows-1252 from 0x80 to 0x9F", "\x80\x82\x85\x8A\x8B\x99\x9B\x9F", "€‚…Š‹™›Ÿ"},
        {"Windows-1252's unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"both in one line", "C:\\Zo\xEB\\Пример.ini", "C:\\Zoë\\Пример.ini"},
        {"overlong forms of '<', never markup", "\xC0\xBC\xE0\x80\xBC", "À¼à€¼"},
        {"a surrogate", "\xED\xA0\x80", "í\u00A0€"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "ô\uFFFD€€"},
        {"a sequence cut short", "\xD0 \xE2\x82", "Ð â‚"},
        {"a lone continuation byte", "\xA9 x", "© x"},
        {"control characters", "a\x01\x1F\x7F\xC2\x85\xC2\x9F" "b", "a     b"},
        {"markup among both", "<Пример & \"\xE9\">", "&lt;Пример &amp; &quot;é&quot;&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string page;
        AppendEscaped(&page, c.log.data(), c.log.size());
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(Utf8Fault(page), std::string::npos);
    }
    // ASCII gives what it always gave: itself, entities for markup, blanks for control characters.
    std::string ascii, expected;
    for (int c = 1; c < 0x80; ++c) {
        ascii.push_back((char)c);
        if (c == '&') expected += "&amp;";
        else if (c == '<') expected += "&lt;";
        else if (c == '>') expected += "&gt;";
        else if (c == '"') expected += "&quot;";
        else if (c == '\n') expected += "&#10;";
        else expected.push_back(c < 0x20 || c == 0x7F ? ' ' : (char)c);
    }
    std::string page;
    AppendEscaped(&page, ascii.data(), ascii.size());
    EXPECT_EQ(page, expected);
}

// A whole page from a log in both code pages: declared UTF-8, valid UTF-8 throughout, the log's
// name and every message in the characters they were written as.
TEST(PlotPage, PageIsUtf8) {
    std::ifstream in(QM_SOURCE_DIR "/tests/plot/utf8.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    PlotRun* run = new PlotRun();
    EXPECT_EQ(Read(bytes.str(), run), "");
    std::string page;
    WritePlotPage(*run, "C:\\Журналы\\caf\xE9.log", &page);
    delete run;
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_EQ(Utf8Fault(page), std::string::npos) << page.substr(Utf8Fault(page), 40);
    EXPECT_EQ(Occurrences(page, "C:\\Журналы\\café.log"), 2) << "the title and the header";
    EXPECT_EQ(Occurrences(page, "vJoy device 2 is held by process 4242 (Пример.exe)"), 1);
    EXPECT_EQ(Occurrences(page, "Could not open C:\\Users\\André\\Quillmere\\Quillmere.log"), 1);
    // The ASCII sample's page holds no other byte.
    std::string sample = SamplePage();
    for (char c : sample) ASSERT_LT((unsigned char)c, 0x80u);
}

struct PathCase {
    const char* from;
    const char* expected;
};

TEST(PlotPaths, DefaultLogBesideTheProgram) {
    const PathCase cases[] = {
        {"C:\\Games\\Feeder\\quillmere-plot.exe", "C:\\Games\\Feeder\\Quillmere.log"},
        {"/opt/qm/bin/quillmere-plot", "/opt/qm/bin/Quillmere.log"},
        {"D:\\My.Tools\\quillmere-plot.exe", "D:\\My.Tools\\Quillmere.log"},
        {"quillmere-plot", "Quillmere.log"},
        {"", "Quillmere.log"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(DefaultLogPath(c.from), c.expected) << c.from;
}

TEST(PlotPaths, DefaultChartBesideTheLog) {
    const PathCase cases[] = {
        {"Quillmere.log", "Quillmere.html"},
        {"C:\\Games\\Feeder\\Quillmere.log", "C:\\Games\\Feeder\\Quillmere.html"},
        {"D:\\My.Tools\\run", "D:\\My.Tools\\run.html"},
        {"runs/a.b.log", "runs/a.b.html"},
        {"runs.d/log", "runs.d/log.html"},
        {".log", ".log.html"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(DefaultChartPath(c.from), c.expected) << c.from;
}

}  // namespace
