// [Options] TimingReport: the seconds between timing lines, read at every load by the rule of
// PollPeriod, 10 to 3600; anything else (0 included, the way to write none) gives no report.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "config/settings.h"
#include "config_fixture.h"
#include "fake_files.h"

namespace {

class TimingOption : public ConfigFileTest {};

TEST(ParseTimingReport, TakesTenToAnHourAndTellsWhyNot) {
    const struct {
        const char* text;
        uint32_t seconds;
        int outOfRange;  // a number outside 10..3600 other than 0: the checker warns
        int notANumber;  // more than blanks, but no whole number: the checker warns
    } cases[] = {
        {"", 0, 0, 0},       {"  ", 0, 0, 0},     {"0", 0, 0, 0},       {"+0", 0, 0, 0},      {"00", 0, 0, 0},
        {"1", 0, 1, 0},      {"9", 0, 1, 0},      {"10", 10, 0, 0},     {"11", 11, 0, 0},     {"3599", 3599, 0, 0},
        {"3600", 3600, 0, 0}, {"3601", 0, 1, 0},  {"-10", 0, 1, 0},     {"-0", 0, 1, 0},      {" 60 ", 60, 0, 0},
        {"+60", 60, 0, 0},   {"010", 10, 0, 0},   {"99999999999999999999", 0, 1, 0},          {"10s", 0, 0, 1},
        {"ten", 0, 0, 1},    {"2.5", 0, 0, 1},    {"0x10", 0, 0, 1},    {"-", 0, 0, 1},       {"10 ; daily", 0, 0, 1},
    };
    for (const auto& c : cases) {
        int outOfRange = -1, notANumber = -1;
        EXPECT_EQ(ParseTimingReport(c.text, &outOfRange, &notANumber), c.seconds) << "[" << c.text << "]";
        EXPECT_EQ(outOfRange, c.outOfRange) << "[" << c.text << "] out of range";
        EXPECT_EQ(notANumber, c.notANumber) << "[" << c.text << "] not a number";
        outOfRange = -1;
        EXPECT_EQ(ParseTimingReport(c.text, &outOfRange), c.seconds) << "[" << c.text << "] without notANumber";
        EXPECT_EQ(outOfRange, c.outOfRange) << "[" << c.text << "]";
    }
}

// Each load reads the key anew: a period, then none when the key is gone or not taken; the other
// settings and the devices are read as they are without it.
TEST_F(TimingOption, EveryLoadReadsItAnew) {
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

}  // namespace
