// quillmere-check on files far larger than any user writes (many sections, many key lines, long
// lines) and on files in UTF-16: every line is looked at, every key gets its row and every
// finding its warning, in a time that grows with the file and no faster; and UTF-16 text reads as
// the program's profile calls hand it over, in UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "check/check.h"
#include "check_support.h"
#include "fake_files.h"
#include "fake_journal.h"

using namespace checktest;

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

std::string Numbered(const char* format, int count) {
    std::string all;
    char line[64];
    for (int i = 0; i < count; ++i) {
        snprintf(line, sizeof line, format, i);
        all += line;
    }
    return all;
}

// |units| as the bytes of a UTF-16 file in either byte order, byte-order mark first when |mark|.
std::string Utf16Bytes(const std::u16string& units, bool bigEndian, bool mark = true) {
    std::string bytes;
    if (mark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : units) {
        char low = (char)(unit & 0xFF), high = (char)(unit >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// ASCII |text| as a UTF-16 file.
std::string Utf16(const std::string& text, bool bigEndian) {
    return Utf16Bytes(std::u16string(text.begin(), text.end()), bigEndian);
}


const KeyRow* RowOf(int device, const std::string& key) {
    for (const KeyRow& row : Result.rows) {
        if (row.device == device && row.key == key) return &row;
    }
    return nullptr;
}

// The warnings on |line| that hold |text|.
int WarningsAt(int line, const std::string& text) {
    int n = 0;
    for (const Warning& w : Result.warnings) n += w.line == line && w.text.find(text) != std::string::npos;
    return n;
}

std::string Warnings() {
    std::string all;
    for (const Warning& w : Result.warnings) {
        if (all.size() > 4000) return all + "  ...\n";
        all += "  line " + std::to_string(w.line) + ": " + w.text.substr(0, 200) + "\n";
    }
    return all;
}

// A huge file, what the check must still show of a key that comes after the bulk, how many rows
// and warnings it must give (one for every line of the bulk), and one of those warnings.
struct HugeCase {
    const char* what;
    std::string text;
    int device;           // the device whose key comes after the bulk
    const char* key;
    int keyLine;          // where that key stands
    size_t rows;          // rows of every device
    size_t warnings;
    int warningLine;      // a warning that must be there: its line and what it says
    std::string warning;
    int exitCode;
};

const int kBulk = 50000;  // lines of each huge file's bulk: 50 times the most the check once kept

// Every case is a file no one writes by hand, and each once met a limit of the check: rows for 752
// keys nothing reads, 4,096 key lines, 512 sections, 4,096 characters of a line. Now all of it is
// looked at. Each is also shaped against a way of going quadratic: a section's copies looked up
// among all earlier sections, a key's copies among all earlier keys, warnings put in line order by
// moving each past the others.
TEST(CheckScale, AHugeFileIsCheckedWholeAndQuickly) {
    const std::string longValue(1000000, 'v');
    const HugeCase cases[] = {
        // Other keys: each has its row and its warning; the last is on line 50,001.
        {"other keys", "[Joystick1]\n" + Repeat("a\n", kBulk) + "[Joystick2]\nX=0BC0,2,0,0,100\n", 2, "X",
         kBulk + 3, kBulk + 1, kBulk, kBulk + 1, "[Joystick1] has no key a: nothing reads it", 1},
        // Key lines of many names, in one section.
        {"key lines", "[Joystick1]\n" + Numbered("k%d=1\n", kBulk) + "[Joystick3]\nR=0BC6,-2,0,-100,100\n", 3, "R",
         kBulk + 3, kBulk + 1, kBulk, kBulk + 1, "[Joystick1] has no key k49999", 1},
        // Copies of one key: each a second copy of the first.
        {"copies of a key", "[Joystick1]\nX=0BC0,2,0,0,100\n" + Repeat("x=0BC2,2\n", kBulk), 1, "X", 2, kBulk + 1,
         kBulk, kBulk + 2, "x appears twice in [Joystick1]: only line 2 counts", 1},
        // Sections nothing reads, all before the keys a load reads and their warnings.
        {"sections", Numbered("[s%d]\n", kBulk) + "[Joystick4]\nBtns1=3300,4\n" + Repeat("b\n", kBulk), 4, "Btns1",
         kBulk + 2, kBulk + 1, 2 * kBulk, kBulk, "[s49999] is never read", 1},
        // Copies of one section: each found to be the first's copy.
        {"copies of a section", "[Joystick5]\nY=0BC2,2,0,0,100\n" + Repeat("[joystick5]\n", kBulk), 5, "Y", 2, 1,
         kBulk, kBulk + 2, "[joystick5] appears again: only the first, on line 1, is read", 1},
        // Keys before any section.
        {"keys before a section", Repeat("k=1\n", kBulk) + "[Joystick6]\nZ=0BC4,2,0,0,9\n", 6, "Z", kBulk + 2, 1,
         kBulk, kBulk, "k stands before any section", 1},
        // A section header after a million blanks is a section, as the profile reads have it.
        {"leading blanks", "[Joystick1]\nY=0BC2,2,0,0,100\n" + std::string(1000000, ' ') + "[Joystick2]\nZ=0BC4,2,0,0,9\n",
         2, "Z", 4, 2, 0, 0, "", 0},
        // Lines of a million characters: the value the program reads is cut at its 127 characters,
        // which a warning says; the key nothing reads is shown whole; the keys after them stand.
        {"long lines", "[Joystick1]\nY=0BC2,2" + std::string(1000000, ' ') + ",5\nNote=" + longValue +
                           "\n[Joystick2]\nZ=0BC4,2,0,0,9\n",
         2, "Z", 5, 3, 2, 2, "Y's value is longer than the 127 characters the program reads", 1},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        int code = Check(c.text);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Linear, this takes a second or two with the sanitizers on a loaded machine; quadratic in
        // the bulk's 50,000 lines, minutes.
        EXPECT_LT(seconds, 20.0) << "the check of " << c.text.size() << " bytes took " << seconds << " s";
        EXPECT_EQ(code, c.exitCode) << Warnings();
        const KeyRow* row = RowOf(c.device, c.key);
        ASSERT_NE(row, nullptr) << "no row for [Joystick" << c.device << "] " << c.key;
        EXPECT_EQ(row->line, c.keyLine) << "the line of [Joystick" << c.device << "] " << c.key;
        EXPECT_STREQ(VerdictName(row->verdict), "used");
        EXPECT_TRUE((Result.configuredMask >> (c.device - 1)) & 1u) << "device " << c.device << " fed";
        EXPECT_EQ(Result.rows.size(), c.rows);
        EXPECT_EQ(Result.warnings.size(), c.warnings) << Warnings();
        if (c.warningLine > 0) {
            EXPECT_EQ(WarningsAt(c.warningLine, c.warning), 1) << "expected on line " << c.warningLine << ": "
                                                               << c.warning << "\n" << Warnings();
        }
        for (size_t i = 1; i < Result.warnings.size(); ++i) {
            ASSERT_LE(Result.warnings[i - 1].line, Result.warnings[i].line) << "warnings out of line order at " << i;
        }
    }
    // The last case's key nothing reads, after a million characters of its own.
    const KeyRow* note = RowOf(1, "Note");
    ASSERT_NE(note, nullptr) << "the long lines' Note has no row";
    EXPECT_EQ(note->written.size(), longValue.size()) << "Note's value is not shown whole";
}

// What a huge file gives is printed whole, in the text and in the JSON: a row and a warning for
// every line of the bulk, none left out.
TEST(CheckScale, EveryRowAndWarningOfAHugeFileIsPrinted) {
    const int keys = 5000;
    Check("[Joystick1]\n" + Repeat("a\n", keys) + "[Joystick2]\nX=0BC0,2,0,0,100\n");
    EXPECT_EQ(Result.counts[kVerdictIgnored], keys);
    EXPECT_EQ(Result.counts[kVerdictUsed], 1);
    auto print = [](void (*printer)(const CheckResult*, const char*, FILE*)) { return Printed(printer, "huge.ini"); };
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    std::string text = print(PrintCheckText);
    EXPECT_EQ(count(text, "ignored: not a key of a device section"), keys);
    EXPECT_EQ(count(text, "[Joystick1] has no key a: nothing reads it"), keys);
    EXPECT_NE(text.find("keys: 1 used, 0 adjusted, 0 reads nothing, 0 skipped, 5000 ignored; 5000 warnings\n"),
              std::string::npos) << text.substr(text.size() - 600);
    EXPECT_EQ(text.find("more\n"), std::string::npos) << "the text leaves warnings out";
    std::string json = print(PrintCheckJson);
    EXPECT_EQ(count(json, "\"verdict\": \"ignored\""), keys);
    EXPECT_EQ(count(json, "\"text\": \"[Joystick1] has no key a"), keys);
    EXPECT_NE(json.find("\"warningsLeftOut\": 0,"), std::string::npos);
}

// UTF-16 to UTF-8 as Windows converts it for a program whose code page is UTF-8, unit by unit:
// one to three bytes for a character of the first plane, four for a surrogate pair, U+FFFD's
// three for a surrogate without its partner; an odd last byte is no character.
TEST(CheckEncoding, Utf16BecomesUtf8) {
    const struct {
        const char* what;
        std::vector<uint16_t> units;
        std::string utf8;
    } cases[] = {
        {"ASCII", {'X', '=', '1', '\r', '\n'}, "X=1\r\n"},
        {"NUL", {'a', 0, 'b'}, std::string("a\0b", 3)},
        {"U+007F, U+0080, U+00FF", {0x7F, 0x80, 0xFF}, "\x7F\xC2\x80\xC3\xBF"},
        {"Cyrillic whose low bytes are a line feed and an '='", {0x040A, 0x043D}, "\xD0\x8A\xD0\xBD"},
        {"U+07FF, U+0800", {0x07FF, 0x0800}, "\xDF\xBF\xE0\xA0\x80"},
        {"U+FFFF", {0xFFFF}, "\xEF\xBF\xBF"},
        {"U+FEFF inside the text", {0xFEFF}, "\xEF\xBB\xBF"},
        {"a surrogate pair: U+1F600", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"the first and last pairs", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"a high surrogate alone", {0xD83D, 'a'}, "\xEF\xBF\xBD" "a"},
        {"a high surrogate at the end", {'a', 0xD83D}, "a\xEF\xBF\xBD"},
        {"a low surrogate alone", {0xDE00, 'a'}, "\xEF\xBF\xBD" "a"},
        {"two high surrogates, then a low", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"a pair in the wrong order", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bigEndian ? ", big-endian" : ", little-endian"));
            std::u16string units(c.units.begin(), c.units.end());
            EXPECT_EQ(ConvertUtf16ToUtf8(Utf16Bytes(units, bigEndian, false), bigEndian), c.utf8);
            // An odd last byte is half a unit: dropped.
            EXPECT_EQ(ConvertUtf16ToUtf8(Utf16Bytes(units, bigEndian, false) + "A", bigEndian), c.utf8);
        }
    }
}

// A file in UTF-16 with its little-endian byte-order mark is read by Windows' profile calls as
// text: the check gives it the same rows, warnings and exit code as the same text in UTF-8, and
// says the file is UTF-16. A comment in Cyrillic (with characters whose low bytes are a line feed,
// an '=' and a '[') and one outside the first plane take no line and make no key: the lines after
// it keep their numbers, and a key named in Cyrillic is shown by its name in UTF-8. The big-endian
// mark is not taken: the file feeds nothing, and a warning says why.
#define ENCODED_FILE                                                                      \
    "; Њн настройка ћ: Њ=Њ[ 😀\r\n"                                                        \
    "[Joystick2]\r\nPOVswitch=yes\r\nX=0BC0,-2,0,-16384,16383\r\nZ=0x0BB2,2\r\n"          \
    "Кнопка=3300,4\r\n; Њ\r\n[Logging]\r\nLogConsole=No\r\n"

TEST(CheckEncoding, Utf16LittleEndianReadsAsTheSameFileInUtf8) {
    const std::string utf8 = ENCODED_FILE;
    const std::u16string utf16 = u"" ENCODED_FILE;
    int utf8Code = Check(utf8);
    CheckResult plain = Result;
    EXPECT_EQ(plain.utf16, 0);
    int utf16Code = Check(Utf16Bytes(utf16, false));
    EXPECT_EQ(utf16Code, utf8Code);
    EXPECT_EQ(Result.utf16, 1);

    const struct {
        int line;
        const char* key;
        const char* verdict;
    } rows[] = {{3, "POVswitch", "used"}, {4, "X", "used"}, {5, "Z", "skipped"}, {6, "Кнопка", "ignored"}};
    ASSERT_EQ(Result.rows.size(), std::size(rows)) << Warnings();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(Result.rows[i].line, rows[i].line);
        EXPECT_EQ(Result.rows[i].key, rows[i].key);
        EXPECT_STREQ(VerdictName(Result.rows[i].verdict), rows[i].verdict);
        EXPECT_EQ(Result.rows[i].line, plain.rows[i].line);
        EXPECT_EQ(Result.rows[i].key, plain.rows[i].key);
        EXPECT_EQ(Result.rows[i].written, plain.rows[i].written);
        EXPECT_EQ(Result.rows[i].verdict, plain.rows[i].verdict);
    }
    EXPECT_EQ(Result.sectionLine[2], 2);
    EXPECT_EQ(Result.loggingLine, 8);
    ASSERT_EQ(Result.warnings.size(), 1u) << Warnings();
    EXPECT_EQ(Result.warnings[0].line, 6);
    EXPECT_NE(Result.warnings[0].text.find("[Joystick2] has no key Кнопка: nothing reads it"), std::string::npos)
        << Warnings();
    ASSERT_EQ(plain.warnings.size(), 1u);
    EXPECT_EQ(Result.warnings[0].text, plain.warnings[0].text);
    EXPECT_EQ(Result.configuredMask, plain.configuredMask);
    EXPECT_EQ(Result.configuredMask, 0x0002);
    EXPECT_EQ(Result.logConsoleOn, 0) << "LogConsole=No read from the UTF-16 file";

    std::string all = Printed(PrintCheckText, "u.ini") + Printed(PrintCheckJson, "u.ini");
    EXPECT_NE(all.find("the file is UTF-16 text (it begins with the little-endian byte-order mark)"),
              std::string::npos) << all;
    EXPECT_NE(all.find("\"encoding\": \"UTF-16LE\""), std::string::npos) << all;
    EXPECT_NE(all.find("      6  \\xD0\\x9A\\xD0\\xBD\\xD0\\xBE\\xD0\\xBF\\xD0\\xBA\\xD0\\xB0  3300,4"), std::string::npos)
        << all;

    const std::string ascii = "[Joystick2]\r\nPOVswitch=yes\r\nX=0BC0,-2,0,-16384,16383\r\n";
    EXPECT_EQ(Check(Utf16(ascii, true)), 2);
    EXPECT_EQ(Result.configuredMask, 0);
    EXPECT_EQ(WarningsAt(1, "big-endian UTF-16, which Windows' profile reading does not take"), 1) << Warnings();
}

}  // namespace
