// The log file: stamps, the LogConsole switch, the first line of a run, truncation of an earlier
// log, a file that cannot be created, long texts, lines after the final close, two threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "config/paths.h"
#include "fake_clock.h"
#include "fake_console.h"
#include "fake_files.h"
#include "fake_journal.h"
#include "log/log.h"
#include "log/log_internal.h"
#include "log_support.h"

namespace {

using namespace logtest;

std::string LogBytes() { return fake::FileExists(LogPath()) ? fake::ReadTextFile(LogPath()) : "<no file>"; }

TEST(LogLine, StampsElapsedMillisecondsAsSignedNineWideNumbers) {
    StartRun(nullptr);
    struct Step {
        uint32_t advance;
        const char* expected;
    } steps[] = {
        {0, "        0: a\r\n"},
        {7, "        7: a\r\n"},
        {123456789 - 7, " 123456789: a\r\n"},
        {2147483647u - 123456789, " 2147483647: a\r\n"},
        {1, "-2147483648: a\r\n"},  // from 2^31 ms on the stamp turns negative
        {2147483647u, "       -1: a\r\n"},
        {1, "        0: a\r\n"},    // 2^32 ms wraps to the origin
    };
    fake::SetTickCount(0xFFFFFF00u);  // the tick counter itself wraps on the way
    std::string expected = kOpened;
    for (const Step& step : steps) {
        fake::AdvanceClock(step.advance);
        LogLine("a");
        expected += step.expected;
    }
    EXPECT_EQ(LogBytes(), expected);
}

TEST(ReadClock, FirstReadingOfZeroStillFixesTheOrigin) {
    fake::SetTickCount(0);
    EXPECT_EQ(ReadClock(), 0u);
    fake::AdvanceClock(5);
    EXPECT_EQ(ReadClock(), 5u);
    fake::AdvanceClock(5);
    EXPECT_EQ(ReadClock(), 10u);
}

struct SwitchCase {
    const char* name;
    const char* ini;
    bool on;
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class LogConsoleKey : public testing::TestWithParam<SwitchCase> {};

TEST_P(LogConsoleKey, DecidesWhetherLinesAreLogged) {
    const SwitchCase& c = GetParam();
    StartRun(c.ini);
    LogLine("first");
    LogLine("second");
    if (c.on) {
        EXPECT_EQ(LogBytes(), kOpened + "        0: first\r\n        0: second\r\n");
        EXPECT_TRUE(fake::ConsoleIsOpen());
    } else {
        EXPECT_EQ(LogBytes(), "<no file>");
        EXPECT_EQ(fake::ConsolesOpened(), 0);
        EXPECT_EQ(fake::CountCalls("CreateFileA"), 0);
        // Switching logging on while the program runs takes effect with the next line.
        fake::WriteTextFile(fake::TempPath("Quillmere.ini"), "[Logging]\r\nLogConsole=Yes\r\n");
        LogLine("third");
        EXPECT_EQ(LogBytes(), kOpened + "        0: third\r\n");
    }
}

const SwitchCase kSwitchCases[] = {
    {"NoFile", nullptr, true},
    {"NoSection", "[Joystick1]\r\nPOVswitch=No\r\n", true},
    {"Missing", "[Logging]\r\nConsoleWindow=1,2,3,4\r\n", true},
    {"Empty", "[Logging]\r\nLogConsole=\r\n", true},
    {"Yes", "[Logging]\r\nLogConsole=Yes\r\n", true},
    {"yes", "[Logging]\r\nLogConsole=yes\r\n", true},
    {"YES", "[Logging]\r\nLogConsole=YES\r\n", true},
    {"yEsPlease", "[Logging]\r\nLogConsole=yEs please\r\n", true},
    {"YesAndLongerThanTheBuffer", "[Logging]\r\nLogConsole=Yes this is far too long\r\n", true},
    {"No", "[Logging]\r\nLogConsole=No\r\n", false},
    {"Y", "[Logging]\r\nLogConsole=Y\r\n", false},
    {"Ye", "[Logging]\r\nLogConsole=Ye\r\n", false},
    {"true", "[Logging]\r\nLogConsole=true\r\n", false},
    {"One", "[Logging]\r\nLogConsole=1\r\n", false},
    {"SpaceYes", "[Logging]\r\nLogConsole=\" Yes\"\r\n", false},
};
INSTANTIATE_TEST_SUITE_P(Values, LogConsoleKey, testing::ValuesIn(kSwitchCases),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST(LogLine, FirstLineOfRunOpensFileThenConsole) {
    StartRun(nullptr);
    LogLine("hello");
    EXPECT_EQ(LogBytes(), kOpened + "        0: hello\r\n");
    EXPECT_EQ(fake::ConsoleText(), "Console Started ...\r\n\r\n" + kOpened + "        0: hello\r\n");
    std::vector<std::string> creates = fake::CallsStartingWith("CreateFileA");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0], "CreateFileA(" + LogPath() + ",0x40000000,1,2,0x80)");
    EXPECT_STREQ(IniPath, fake::TempPath("Quillmere.ini").c_str()) << "the INI path is left as it was";
}

TEST(LogLine, TruncatesLogOfEarlierRun) {
    StartRun(nullptr);
    fake::WriteTextFile(LogPath(), "old run line 1\r\nold run line 2\r\n" + std::string(3000, 'x'));
    LogLine("new");
    EXPECT_EQ(LogBytes(), kOpened + "        0: new\r\n");
}

TEST(LogWrite, PassesBareLineFeedToFileAndConsole) {
    StartRun(nullptr);
    LogLine("a");
    LogWrite("\n", 1);
    LogLine("b");
    EXPECT_EQ(LogBytes(), kOpened + "        0: a\r\n\n        0: b\r\n");
    EXPECT_EQ(fake::ConsoleText(), "Console Started ...\r\n\r\n" + kOpened + "        0: a\r\n\n        0: b\r\n");
}

TEST(LogWrite, WritesNothingAnywhereWhileNoFileIsOpen) {
    StartRun(nullptr);
    LogWrite("\n", 1);
    EXPECT_EQ(LogBytes(), "<no file>");
    EXPECT_EQ(fake::ConsolesOpened(), 0);
}

TEST(LogLine, FileThatCannotBeCreatedDropsLinesAndRetries) {
    StartRun(nullptr);
    fake::FailCall("CreateFileA", ERROR_ACCESS_DENIED, 1, -1);
    LogLine("lost 1");
    fake::AdvanceClock(10);
    LogLine("lost 2");
    EXPECT_EQ(fake::CountCalls("CreateFileA"), 2) << "each line tries to create the file again";
    EXPECT_EQ(fake::ConsolesOpened(), 0);
    EXPECT_EQ(LogBytes(), "<no file>");
    fake::StopFailing("CreateFileA");
    fake::AdvanceClock(10);
    LogLine("kept");
    // The clock started with the first dropped line.
    EXPECT_EQ(LogBytes(), kOpened + "       20: kept\r\n");
    EXPECT_EQ(fake::ConsoleText(), "Console Started ...\r\n\r\n" + kOpened + "       20: kept\r\n");
}

TEST(LogLine, AFailedFileWriteKeepsTheLineOffTheConsole) {
    // The console mirrors the file: what the file did not get, the user must not see either, so
    // the two never tell different stories.
    StartRun(nullptr);
    LogLine("a");
    fake::FailCall("WriteFile", ERROR_ACCESS_DENIED);  // the next write is the log file's
    LogLine("lost");
    LogWrite("\n", 1);
    LogLine("b");
    EXPECT_EQ(LogBytes(), kOpened + "        0: a\r\n\n        0: b\r\n");
    EXPECT_EQ(fake::ConsoleText(), "Console Started ...\r\n\r\n" + kOpened + "        0: a\r\n\n        0: b\r\n");
}

TEST(LogLine, CutsLongTextAndStillEndsLineWithCrLf) {
    StartRun(nullptr);
    // The stamp takes 11 characters and CR LF 2; the 512-byte buffer holds 511 and the NUL.
    struct LengthCase {
        size_t textLength;
        size_t lineLength;
    } cases[] = {{497, 510}, {498, 511}, {499, 511}, {600, 511}, {5000, 511}};
    std::string expected = kOpened;
    for (const LengthCase& c : cases) {
        std::string text(c.textLength, 'q');
        LogLine(text.c_str());
        std::string line = "        0: " + text.substr(0, c.lineLength - 13) + "\r\n";
        ASSERT_EQ(line.size(), c.lineLength);
        expected += line;
    }
    EXPECT_EQ(LogBytes(), expected);
}

TEST(CloseLogFile, LineAfterFinalCloseNeverRecreatesTheLog) {
    StartRun(nullptr);
    LogLine("during the run");
    CloseLogFile();
    CloseLogFile();
    std::string closed = kOpened + "        0: during the run\r\n" + kClosed;
    ASSERT_EQ(LogBytes(), closed);
    ConsoleControlHandler(CTRL_LOGOFF_EVENT);
    LogLine("late");
    LogWrite("\n", 1);
    EXPECT_EQ(LogBytes(), closed);
    EXPECT_FALSE(fake::ConsoleIsOpen());
}

TEST(LogLine, TwoThreadsNeverTearOrMixLines) {
    StartRun(nullptr);
    LogLine("start");
    constexpr int kLines = 400;
    std::thread handler([] {
        for (int i = 0; i < kLines; ++i) ConsoleControlHandler(CTRL_C_EVENT);
    });
    std::string window(200, 'w');
    for (int i = 0; i < kLines; ++i) LogLine(window.c_str());
    handler.join();

    std::string bytes = LogBytes();
    int handlerLines = 0, windowLines = 0;
    size_t at = kOpened.size();
    ASSERT_EQ(bytes.compare(0, at, kOpened), 0);
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated line at byte " << at;
        std::string line = bytes.substr(at, end - at);
        ASSERT_GE(line.size(), 11u) << "torn line [" << line << "]";
        std::string text = line.substr(11);
        if (text == "Console: CTRL+C received!") {
            ++handlerLines;
        } else if (text == window) {
            ++windowLines;
        } else {
            ASSERT_EQ(text, "start") << "mixed line at byte " << at;
        }
        at = end + 2;
    }
    EXPECT_EQ(handlerLines, kLines);
    EXPECT_EQ(windowLines, kLines);
    EXPECT_EQ(fake::ConsoleText(), "Console Started ...\r\n\r\n" + bytes);
    EXPECT_FALSE(fake::LockHeld());
}

}  // namespace
