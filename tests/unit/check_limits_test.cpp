// quillmere-check at and past the sizes it keeps (rows, sections, key lines, the length of a
// line) and with files in UTF-16: every key the program reads keeps its row and its line, what
// the check could not look at or show is a warning that names the line where it began, and the
// exit code is what the file itself gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "check/check.h"
#include "fake_files.h"
#include "fake_journal.h"

namespace {

CheckResult Result;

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

std::string Utf16(const std::string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        bytes.push_back(bigEndian ? '\0' : c);
        bytes.push_back(bigEndian ? c : '\0');
    }
    return bytes;
}

int Check(const std::string& bytes) {
    std::string path = fake::TempPath("limits.ini");
    fake::WriteTextFile(path, bytes);
    return CheckConfiguration(path.c_str(), &Result);
}

const KeyRow* RowOf(int device, const char* key) {
    for (int i = 0; i < Result.rowCount; ++i) {
        if (Result.rows[i].device == device && strcmp(Result.rows[i].key, key) == 0) return &Result.rows[i];
    }
    return nullptr;
}

// The warnings on |line| that hold |text|.
int WarningsAt(int line, const char* text) {
    int n = 0;
    for (int i = 0; i < Result.warningCount; ++i) {
        if (Result.warnings[i].line == line && strstr(Result.warnings[i].text, text) != nullptr) ++n;
    }
    return n;
}

std::string Warnings() {
    std::string all;
    for (int i = 0; i < Result.warningCount && all.size() < 4000; ++i) {
        all += "  line " + std::to_string(Result.warnings[i].line) + ": " + Result.warnings[i].text + "\n";
    }
    return all;
}

// A file that reaches a limit before a fed device's key, what the check must still show of that
// key, and the warning that says where the check stopped showing everything.
struct LimitCase {
    const char* what;
    std::string text;
    int device;           // the device whose key comes after the limit
    const char* key;
    int keyLine;          // where that key stands
    const char* used;     // its verdict
    int warningLine;      // the line the limit's warning names
    const char* warning;  // what the warning says
    int exitCode;
};

TEST(CheckLimits, AKeyTheProgramReadsKeepsItsRowPastEveryLimit) {
    const LimitCase cases[] = {
        // 1,024 other keys fill the rows the table keeps for keys nothing reads (752): the first
        // left out is line 754, and [Joystick2]'s X, after them all, keeps its row.
        {"rows", "[Joystick1]\n" + Repeat("a\n", 1024) + "[Joystick2]\nX=0BC0,2,0,0,100\n", 2, "X", 1027, "used",
         754, "the tables have room for 752 keys nothing reads: from this key on, 272 such keys are left out", 1},
        // 4,100 key lines: past 4096 - 272 of them only the keys a load reads are kept.
        {"key lines", "[Joystick1]\n" + Numbered("k%d=1\n", 4100) + "[Joystick3]\nR=0BC6,-2,0,-100,100\n", 3, "R",
         4103, "used", 3826, "the check keeps 512 sections and 4096 key lines: from this line on", 1},
        // 520 sections: past 512 - 18 of them only the sections a load reads are kept.
        {"sections", Numbered("[s%d]\n", 520) + "[Joystick4]\nBtns1=3300,4\n", 4, "Btns1", 522, "used", 495,
         "the check keeps 512 sections and 4096 key lines: from this line on", 1},
        // A section header after 4,100 blanks is a section, as the profile reads have it.
        {"leading blanks", "[Joystick1]\nY=0BC2,2,0,0,100\n" + std::string(4100, ' ') + "[Joystick2]\nZ=0BC4,2,0,0,9\n",
         2, "Z", 4, "used", 0, "", 0},
        // A line longer than the check looks at: a warning names it; the keys after it stand.
        {"long line", "[Joystick1]\nY=0BC2,2" + std::string(4200, ' ') + ",5\n[Joystick2]\nZ=0BC4,2,0,0,9\n", 2, "Z",
         4, "used", 2, "this line is longer than 4096 characters after its leading blanks", 1},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.text), c.exitCode) << Warnings();
        const KeyRow* row = RowOf(c.device, c.key);
        ASSERT_NE(row, nullptr) << "no row for [Joystick" << c.device << "] " << c.key;
        EXPECT_EQ(row->line, c.keyLine) << "the line of [Joystick" << c.device << "] " << c.key;
        EXPECT_STREQ(VerdictName(row->verdict), c.used);
        EXPECT_TRUE((Result.configuredMask >> (c.device - 1)) & 1u) << "device " << c.device << " fed";
        if (c.warningLine > 0) {
            EXPECT_EQ(WarningsAt(c.warningLine, c.warning), 1) << "expected on line " << c.warningLine << ": "
                                                               << c.warning << "\n" << Warnings();
        } else {
            EXPECT_EQ(Result.warningCount, 0) << Warnings();
        }
        EXPECT_LE(Result.rowCount, (int)kCheckMaxRows);
    }
}

// The rows that found no room are counted in the JSON's and the text's terms: every row shown is
// a row, and rows shown plus rows left out are every key line of the device sections.
TEST(CheckLimits, RowsShownAndLeftOutAddUpToEveryKeyLine) {
    Check("[Joystick1]\n" + Repeat("a\n", 1024) + "[Joystick2]\nX=0BC0,2,0,0,100\n");
    EXPECT_EQ(Result.rowCount + Result.rowsLeftOut, 1025);
    EXPECT_EQ(Result.counts[kVerdictIgnored], 752);
    EXPECT_EQ(Result.counts[kVerdictUsed], 1);
}

// A file in UTF-16 with its little-endian byte-order mark is read by Windows' profile calls as
// text: the check gives it the same rows, warnings and exit code as the same file in ANSI, and
// says the file is UTF-16. The big-endian mark is not taken: the file feeds nothing, and a
// warning says why.
TEST(CheckEncoding, Utf16LittleEndianReadsAsTheSameFileInAnsi) {
    const std::string text =
        "[Joystick2]\r\nPOVswitch=yes\r\nX=0BC0,-2,0,-16384,16383\r\nZ=0x0BB2,2\r\n[Logging]\r\nLogConsole=No\r\n";
    int ansiCode = Check(text);
    CheckResult ansi = Result;
    EXPECT_EQ(ansi.utf16, 0);
    int utf16Code = Check(Utf16(text, false));
    EXPECT_EQ(utf16Code, ansiCode);
    EXPECT_EQ(Result.utf16, 1);
    ASSERT_EQ(Result.rowCount, ansi.rowCount);
    for (int i = 0; i < ansi.rowCount; ++i) {
        SCOPED_TRACE(ansi.rows[i].key);
        EXPECT_EQ(Result.rows[i].line, ansi.rows[i].line);
        EXPECT_STREQ(Result.rows[i].written, ansi.rows[i].written);
        EXPECT_EQ(Result.rows[i].verdict, ansi.rows[i].verdict);
    }
    ASSERT_EQ(Result.warningCount, ansi.warningCount);
    for (int i = 0; i < ansi.warningCount; ++i) EXPECT_STREQ(Result.warnings[i].text, ansi.warnings[i].text);
    EXPECT_EQ(Result.configuredMask, ansi.configuredMask);
    EXPECT_EQ(Result.logConsoleOn, 0) << "LogConsole=No read from the UTF-16 file";

    char* printed = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&printed, &size);
    PrintCheckText(&Result, "u.ini", out);
    PrintCheckJson(&Result, "u.ini", out);
    fclose(out);
    std::string all(printed, size);
    free(printed);
    EXPECT_NE(all.find("the file is UTF-16 text (it begins with the little-endian byte-order mark)"),
              std::string::npos) << all;
    EXPECT_NE(all.find("\"encoding\": \"UTF-16LE\""), std::string::npos) << all;

    EXPECT_EQ(Check(Utf16(text, true)), 2);
    EXPECT_EQ(Result.configuredMask, 0);
    EXPECT_EQ(WarningsAt(1, "big-endian UTF-16, which Windows' profile reading does not take"), 1) << Warnings();
}

}  // namespace
