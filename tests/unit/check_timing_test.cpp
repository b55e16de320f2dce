// quillmere-check and [Options] TimingReport: what the summary says of it, the values it warns
// about (taken as no report without a word), the names it takes for a misspelling of it, and the
// output of a file without the key, which stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "check_support.h"

using namespace checktest;

namespace {

#define FED "[Joystick1]\nX=0BC0,2,0,0,65535\n"

std::string Describe() {
    std::string text;
    for (const Warning& w : Result.warnings) text += "  line " + std::to_string(w.line) + ": " + w.text + "\n";
    return text.empty() ? "  (no warnings)\n" : text;
}

TEST(CheckTimingReport, WarnsOfWhatTheProgramTakesAsNoReport) {
    const struct {
        const char* text;
        int line;
        const char* contains;
    } cases[] = {
        {FED "[Options]\nTimingReport=9\n", 4,
         "TimingReport=9 is out of range 10 to 3600: Quillmere writes no timing report"},
        {FED "[Options]\nTimingReport=1\n", 4, "TimingReport=1 is out of range 10 to 3600"},
        {FED "[Options]\nTimingReport=3601\n", 4, "TimingReport=3601 is out of range 10 to 3600"},
        {FED "[Options]\nTimingReport=-10\n", 4, "TimingReport=-10 is out of range 10 to 3600"},
        {FED "[Options]\nTimingReport=10s\n", 4,
         "TimingReport=10s is not a whole number of seconds: Quillmere writes no timing report without a word; "
         "write the number alone, 10 to 3600"},
        {FED "[Options]\nTimingReport=ten\n", 4, "TimingReport=ten is not a whole number of seconds"},
        {FED "[Options]\nTimingReport=2.5\n", 4, "TimingReport=2.5 is not a whole number of seconds"},
        {FED "[Options]\nTimingReports=10\n", 4,
         "[Options] has no key TimingReports: nothing reads it; did you mean TimingReport?"},
        {FED "[Options]\nTiming=10\n", 4, "[Options] has no key Timing: nothing reads it; did you mean TimingReport?"},
        {FED "[Options]\nTimingReport=10\ntimingreport=20\n", 5,
         "timingreport appears twice in [Options]: only line 4 counts, this one is never read"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Check(c.text), 1) << c.text;
        bool found = false;
        for (const Warning& w : Result.warnings) found = found || (w.line == c.line && w.text.find(c.contains) != std::string::npos);
        EXPECT_TRUE(found) << "file:\n" << c.text << "expected on line " << c.line << ": " << c.contains
                           << "\ncheck said:\n" << Describe();
    }
}

TEST(CheckTimingReport, NoWarningForAPeriodOrForNone) {
    const char* const files[] = {
        FED "[Options]\nTimingReport=10\n",  FED "[Options]\nTimingReport=3600\n", FED "[Options]\nTimingReport= 60 \n",
        FED "[Options]\nTimingReport=0\n",   FED "[Options]\nTimingReport=\n",
    };
    for (const char* text : files) {
        EXPECT_EQ(Check(text), 0) << "file:\n" << text << "check said:\n" << Describe();
    }
}

// The summary's [Options] line and the JSON's options say the period the load took, and the text
// as written; where the key is not written they say nothing of it, exactly as before it existed.
TEST(CheckTimingReport, TheSummarySaysThePeriodInEffect) {
    const struct {
        const char* options;
        uint32_t seconds;  // as the load took it
        const char* line;  // the end of the summary's [Options] line
        const char* json;  // the end of the JSON's options
    } cases[] = {
        {"[Options]\nTimingReport=10\n", 10, "(PollPeriod not set); a timing line every 10 s (TimingReport=10)\n",
         "\"timerResolutionRaised\": false, \"timingReport\": \"10\", \"timingLineEverySeconds\": 10}"},
        {"[Options]\nTimingReport=3600\nPollPeriod=20\n", 3600,
         "raised while it runs; a timing line every 3600 s (TimingReport=3600)\n",
         "\"timingReport\": \"3600\", \"timingLineEverySeconds\": 3600}"},
        {"[Options]\nTimingReport= 60 \n", 60, "; a timing line every 60 s (TimingReport=60)\n",
         "\"timingReport\": \"60\", \"timingLineEverySeconds\": 60}"},
        {"[Options]\nTimingReport=0\n", 0, "; no timing lines (TimingReport=0)\n",
         "\"timingReport\": \"0\", \"timingLineEverySeconds\": 0}"},
        {"[Options]\nTimingReport=9\n", 0, "; no timing lines (TimingReport=9)\n",
         "\"timingReport\": \"9\", \"timingLineEverySeconds\": 0}"},
        {"[Options]\nTimingReport=10s\n", 0, "; no timing lines (TimingReport=10s)\n",
         "\"timingLineEverySeconds\": 0}"},
        {"[Options]\nPollPeriod=20\n", 0, "(PollPeriod=20), with the system timer's resolution raised while it runs\n",
         "\"pollEveryMs\": 20, \"timerResolutionRaised\": true}"},
        {"[Options]\nTimingReport=\n", 0, "polls every 50 ms (PollPeriod not set)\n", "\"timerResolutionRaised\": false}"},
    };
    for (const auto& c : cases) {
        std::string text = std::string(FED) + c.options;
        Check(text);
        SCOPED_TRACE("file:\n" + text);
        EXPECT_EQ(Result.timingReport, c.seconds);
        std::string printed = Printed(PrintCheckText);
        std::string json = Printed(PrintCheckJson);
        EXPECT_NE(printed.find(c.line), std::string::npos) << "expected the line to end in: " << c.line << printed;
        EXPECT_NE(json.find(c.json), std::string::npos) << "expected the options to end in: " << c.json << "\n" << json;
        if (Result.timingReportText.empty()) {
            EXPECT_EQ(printed.find("TimingReport"), std::string::npos) << printed;
            EXPECT_EQ(json.find("timing"), std::string::npos) << json;
        }
    }
}

}  // namespace
