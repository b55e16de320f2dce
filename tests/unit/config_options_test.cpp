// Section [Options]: FollowSimulator, PollPeriod and TimingReport, read with the rest of the file
// at every load, and the values that leave every setting at its default (no section, no key, a
// value the loader does not take); the whole-number rule of PollPeriod and TimingReport.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "config/settings.h"
#include "config_fixture.h"
#include "fake_files.h"
#include "fake_journal.h"

namespace {

class Options : public ConfigFileTest {};

struct PeriodCase {
    const char* line;      // the [Options] line, or "" for none
    uint32_t period;       // the period the load gives
    const char* rejected;  // what the load keeps for the shell to log, "" for nothing
};

const PeriodCase kPeriodCases[] = {
    {"", 50, ""},                         // missing
    {"PollPeriod=\n", 50, ""},            // empty
    {"PollPeriod=9\n", 50, "9"},          // just below the range: logged
    {"PollPeriod=10\n", 10, ""},          // the lowest
    {"PollPeriod=11\n", 11, ""},
    {"PollPeriod=20\n", 20, ""},
    {"PollPeriod=999\n", 999, ""},
    {"PollPeriod=1000\n", 1000, ""},      // the highest
    {"PollPeriod=1001\n", 50, "1001"},    // just above: logged
    {"PollPeriod=0\n", 50, "0"},
    {"PollPeriod=-20\n", 50, "-20"},
    {"PollPeriod=99999999999999999999\n", 50, "99999999999999999999"},  // never wraps into range
    {"PollPeriod= 20 \n", 20, ""},        // blanks around the number
    {"PollPeriod=+20\n", 20, ""},
    {"PollPeriod=junk\n", 50, ""},        // not a number: the default, silently
    {"PollPeriod=20ms\n", 50, ""},
    {"PollPeriod=20 ; fast\n", 50, ""},   // text after a value is part of the value
    {"PollPeriod=0x14\n", 50, ""},
    {"PollPeriod=2.5\n", 50, ""},
    {"pollperiod=33\n", 33, ""},          // key names match without regard to case
};

TEST_F(Options, PollPeriodValues) {
    for (const PeriodCase& c : kPeriodCases) {
        Write(std::string("[Joystick1]\nX=0BC0,2\n[Options]\n") + c.line);
        FirstLoadFlag = 1;  // each case a first load: read whatever the attributes say
        LoadConfiguration();
        EXPECT_EQ(PollPeriod, c.period) << "[" << c.line << "]";
        EXPECT_STREQ(RejectedPollPeriod, c.rejected) << "[" << c.line << "]";
        EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0x0BC0) << "the devices are read all the same";
    }
}

// The one rule of the whole-number keys, each key with its own range and default: PollPeriod 10
// to 1000, 50 otherwise; TimingReport 10 to 3600, 0 (no report) otherwise, 0 itself the way to
// write none.
TEST(ParseWholeSetting, TakesTheRangeAndTellsWhyNot) {
    const struct {
        SettingKey key;
        const char* text;
        uint32_t value;
        int outOfRange;  // a number outside the range (other than the default): the checker warns
        int notANumber;  // more than blanks, but no whole number: the default without a word
    } cases[] = {
        {kSettingPollPeriod, "", 50, 0, 0},         {kSettingPollPeriod, "9", 50, 1, 0},
        {kSettingPollPeriod, "10", 10, 0, 0},       {kSettingPollPeriod, "1000", 1000, 0, 0},
        {kSettingPollPeriod, "1001", 50, 1, 0},     {kSettingPollPeriod, "abc", 50, 0, 1},
        {kSettingPollPeriod, "-", 50, 0, 1},        {kSettingPollPeriod, "  ", 50, 0, 0},
        {kSettingPollPeriod, "12a", 50, 0, 1},      {kSettingPollPeriod, "10000", 50, 1, 0},
        {kSettingPollPeriod, "20ms", 50, 0, 1},     {kSettingPollPeriod, "20 ; fast", 50, 0, 1},
        {kSettingPollPeriod, "2.5", 50, 0, 1},      {kSettingPollPeriod, "0x14", 50, 0, 1},
        {kSettingPollPeriod, "+", 50, 0, 1},        {kSettingPollPeriod, " 20 ", 20, 0, 0},
        {kSettingPollPeriod, "-20", 50, 1, 0},
        {kSettingTimingReport, "", 0, 0, 0},        {kSettingTimingReport, "  ", 0, 0, 0},
        {kSettingTimingReport, "0", 0, 0, 0},       {kSettingTimingReport, "+0", 0, 0, 0},
        {kSettingTimingReport, "00", 0, 0, 0},      {kSettingTimingReport, "1", 0, 1, 0},
        {kSettingTimingReport, "9", 0, 1, 0},       {kSettingTimingReport, "10", 10, 0, 0},
        {kSettingTimingReport, "11", 11, 0, 0},     {kSettingTimingReport, "3599", 3599, 0, 0},
        {kSettingTimingReport, "3600", 3600, 0, 0}, {kSettingTimingReport, "3601", 0, 1, 0},
        {kSettingTimingReport, "-10", 0, 1, 0},     {kSettingTimingReport, "-0", 0, 1, 0},
        {kSettingTimingReport, " 60 ", 60, 0, 0},   {kSettingTimingReport, "+60", 60, 0, 0},
        {kSettingTimingReport, "010", 10, 0, 0},    {kSettingTimingReport, "99999999999999999999", 0, 1, 0},
        {kSettingTimingReport, "10s", 0, 0, 1},     {kSettingTimingReport, "ten", 0, 0, 1},
        {kSettingTimingReport, "2.5", 0, 0, 1},     {kSettingTimingReport, "0x10", 0, 0, 1},
        {kSettingTimingReport, "-", 0, 0, 1},       {kSettingTimingReport, "10 ; daily", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SettingKeys[c.key].name) + "=[" + c.text + "]");
        int outOfRange = -1;
        int notANumber = -1;
        EXPECT_EQ(ParseWholeSetting(c.key, c.text, &outOfRange, &notANumber), c.value);
        EXPECT_EQ(outOfRange, c.outOfRange) << "out of range";
        EXPECT_EQ(notANumber, c.notANumber) << "not a number";
    }
}

TEST_F(Options, FollowSimulatorTakesTheOneYesRule) {
    const struct {
        const char* line;
        int follow;
    } cases[] = {
        {"", 0}, {"FollowSimulator=\n", 0}, {"FollowSimulator=Yes\n", 1}, {"FollowSimulator=yes please\n", 1},
        {"FollowSimulator=YES\n", 1}, {"FollowSimulator=Y\n", 0}, {"FollowSimulator=No\n", 0},
        {"FollowSimulator=true\n", 0}, {"FollowSimulator=1\n", 0},
    };
    for (const auto& c : cases) {
        Write(std::string("[Options]\n") + c.line);
        FirstLoadFlag = 1;
        LoadConfiguration();
        EXPECT_EQ(FollowSimulator, c.follow) << "[" << c.line << "]";
    }
}

// TimingReport: each load reads the key anew: a period, then none when the key is gone or not
// taken; the other settings and the devices are read as they are without it.
TEST_F(Options, EveryLoadReadsTheTimingReportAnew) {
    const struct {
        const char* options;
        uint32_t seconds;
    } loads[] = {
        {"[Options]\nTimingReport=10\n", 10},
        {"[Options]\nTimingReport=3600\nPollPeriod=20\n", 3600},
        {"[Options]\nPollPeriod=20\n", 0},
        {"[Options]\ntimingreport=60\n", 60},
        {"", 0},
        {"[Options]\nTimingReport=5\n", 0},
        {"[Options]\nTimingReport=20\n", 20},
        {"[Options]\nTimingReport=ten\n", 0},
    };
    for (const auto& load : loads) {
        Write(std::string("[Joystick1]\nX=0BC0,2\n") + load.options);
        FirstLoadFlag = 1;  // each a first load: read whatever the attributes say
        LoadConfiguration();
        EXPECT_EQ(TimingReportPeriod, load.seconds) << "[" << load.options << "]";
        EXPECT_STREQ(RejectedPollPeriod, "") << "[" << load.options << "]";
        EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0x0BC0) << "the devices are read all the same";
    }
}

TEST_F(Options, EveryLoadReadsThemAfreshAndAFileWithoutThemGivesTheOldValues) {
    EXPECT_EQ(FollowSimulator, 0);  // before any load: the default
    EXPECT_EQ(PollPeriod, 50u);
    Write("[Joystick1]\nX=0BC0,2\n[Options]\nFollowSimulator=Yes\nPollPeriod=20\n");
    LoadConfiguration();
    EXPECT_EQ(FollowSimulator, 1);
    EXPECT_EQ(PollPeriod, 20u);

    Write("[Joystick1]\nX=0BC0,2\n[Options]\nPollPeriod=5\n");
    LoadConfiguration();
    EXPECT_EQ(FollowSimulator, 0);
    EXPECT_EQ(PollPeriod, 50u);
    EXPECT_STREQ(RejectedPollPeriod, "5");

    Write("[Joystick1]\nX=0BC0,2\n");  // the section gone
    LoadConfiguration();
    EXPECT_EQ(FollowSimulator, 0);
    EXPECT_EQ(PollPeriod, 50u);
    EXPECT_STREQ(RejectedPollPeriod, "") << "a load without the bad value has nothing to log";

    // An unchanged file is not read, so it brings nothing new to put in force or to log.
    Write("[Options]\nPollPeriod=1\n");
    LoadConfiguration();
    uint32_t loads = MappingTableLoads;
    LoadConfiguration();
    EXPECT_EQ(MappingTableLoads, loads);
}

}  // namespace

// The settings table: each key is read from its own section and no other, and each reader gives
// its default when the key is missing. The same text under the other section must not count.
class SettingsTable : public ConfigFileTest {
  protected:
    // Writes the file and loads it, which names it as the file every setting is read from.
    void WriteAndLoad(const std::string& text) {
        Write(text);
        LoadConfiguration();
    }
};

TEST_F(SettingsTable, EachKeyIsReadFromItsOwnSectionOnly) {
    const struct {
        SettingKey key;
        const char* section;
        const char* name;
    } kExpected[] = {
        {kSettingLogConsole, "Logging", "LogConsole"},
        {kSettingConsoleWindow, "Logging", "ConsoleWindow"},
        {kSettingConsoleWindowTopMost, "Logging", "ConsoleWindowTopMost"},
        {kSettingFollowSimulator, "Options", "FollowSimulator"},
        {kSettingPollPeriod, "Options", "PollPeriod"},
        {kSettingTimingReport, "Options", "TimingReport"},
        {kSettingTrayIcon, "Options", "TrayIcon"},
    };
    ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], (size_t)kSettingCount);
    for (const auto& e : kExpected) {
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(SettingKeys[e.key].section, e.section);
        EXPECT_STREQ(SettingKeys[e.key].name, e.name);
        const char* other = std::string(e.section) == "Logging" ? "Options" : "Logging";
        WriteAndLoad(std::string("[") + other + "]\n" + e.name + "=elsewhere\n[" + e.section + "]\n" + e.name + "=here\n");
        char text[kValueTextSize];
        EXPECT_EQ(ReadSettingText(e.key, text, sizeof text), 4u);
        EXPECT_STREQ(text, "here");
        WriteAndLoad(std::string("[") + other + "]\n" + e.name + "=elsewhere\n");
        EXPECT_EQ(ReadSettingText(e.key, text, sizeof text), 0u) << "read from [" << other << "]";
        EXPECT_STREQ(text, "");
    }
}

TEST_F(SettingsTable, ReadersGiveTheirDefaultsForAMissingKey) {
    WriteAndLoad("[Joystick1]\nX=0BC0,2\n");
    EXPECT_EQ(ReadLogConsoleSetting(), 1) << "missing: log and console on";
    RECT place = {};
    EXPECT_EQ(ReadConsolePlace(&place), 0) << "missing: placed by Windows";
    EXPECT_EQ(ReadYesNoSetting(kSettingFollowSimulator), false);
    char text[kValueTextSize];
    int outOfRange = 1, notANumber = 1;
    EXPECT_EQ(ReadWholeNumberSetting(kSettingPollPeriod, text, &outOfRange, &notANumber), (uint32_t)kDefaultPollPeriod);
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(notANumber, 0);
    EXPECT_STREQ(text, "");

    WriteAndLoad("[Logging]\nLogConsole=No\nConsoleWindow=1,2,3,4\n[Options]\nFollowSimulator=yes\nPollPeriod=20\n");
    EXPECT_EQ(ReadLogConsoleSetting(), 0);
    EXPECT_EQ(ReadConsolePlace(&place), 1);
    EXPECT_EQ(place.left, 1);
    EXPECT_EQ(place.bottom, 4);
    EXPECT_EQ(ReadYesNoSetting(kSettingFollowSimulator), true);
    EXPECT_EQ(ReadWholeNumberSetting(kSettingPollPeriod, text, &outOfRange, &notANumber), 20u);
    EXPECT_STREQ(text, "20");
}
