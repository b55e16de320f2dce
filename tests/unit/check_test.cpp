// quillmere-check: small configurations and the verdicts and warnings each must give, the
// exit codes, and that the check leaves the file and its attributes as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/check.h"
#include "check_support.h"
#include "fake_files.h"
#include "fake_journal.h"

using namespace checktest;

namespace {


std::string Describe() {
    std::string all;
    for (const KeyRow& r : Result.rows) {
        all += "  row line " + std::to_string(r.line) + " [Joystick" + std::to_string(r.device) + "] " + r.key +
               "=" + r.written + ": " + VerdictName(r.verdict) + " / " + r.why + " / " + r.means + " / " + r.fix +
               "\n";
    }
    for (const Warning& w : Result.warnings) all += "  warning line " + std::to_string(w.line) + ": " + w.text + "\n";
    return all;
}

const KeyRow* RowAt(int line) {
    for (const KeyRow& row : Result.rows) {
        if (row.line == line) return &row;
    }
    return nullptr;
}

// One key line and what the check must say of it. |text| is the whole file; the key under test
// stands on |line|. |why|, |means| and |fix| must each appear in the row's text ("" for: empty).
struct RowCase {
    const char* text;
    int line;
    Verdict verdict;
    const char* why;
    const char* means;
    const char* fix;
};

#define J1 "[Joystick1]\n"
#define J1_FED "[Joystick1]\nY=0BD0,2,0,0,65535\n"  // keeps device 1 fed whatever the key under test does

const RowCase kRowCases[] = {
    // used, in each kind of control
    {J1 "X=0BC0,-2,0,-16384,16383\n", 2, kVerdictUsed, "",
     "X axis <- offset 0BC0, signed 16-bit; -16384 gives one end, 16383 the other; first report: centre", ""},
    {J1 "Z=3002,2,0,16383,0\n", 2, kVerdictUsed, "", "16383 gives one end, 0 the other; first report: the end 0 gives", ""},
    {J1 "R=3002,1,128,255,0\n", 2, kVerdictUsed, "", "first report: -1 on the log's scale of -16384 to 16383", ""},
    {J1 "T=3002,4,0,0,65535\n", 2, kVerdictUsed, "", "T axis <- offset 3002, 32-bit;", ""},
    {J1 "Btns1=3300,4,3\n", 2, kVerdictUsed, "", "buttons 0-31 <- offset 3300, one bit each; first report: x00000003", ""},
    {J1 "Btns3=3300,-2\n", 2, kVerdictUsed, "", "buttons 64-95 <- offset 3300, one bit each; a 2-byte value: buttons 64-79 only (the sign plays no part)", ""},
    {J1 "POV1=0BEC,2\n", 2, kVerdictUsed, "", "hat 1 <- offset 0BEC, 2 bytes of hundredths of a degree", ""},
    {J1 "POVswitch=yes\nPOV4=0BEC,1,0,5,5\n", 3, kVerdictUsed, "", "first report: centred; initial value and range are not used by a hat", ""},
    {J1 "POVswitch=YES please\nX=0BC0,2,0,0,65535\n", 2, kVerdictUsed, "", "hats are 4-way switches; taking this back takes effect only when Quillmere starts again", ""},
    {J1 "POVswitch=No\nX=0BC0,2,0,0,65535\n", 2, kVerdictUsed, "", "continuous", ""},
    // adjusted: each change the loader makes
    {J1 "X=0BC0,5,0,0,65535\n", 2, kVerdictAdjusted, "size 5 -> 4 (a size stops at 4)", "32-bit", "write the size as 4"},
    {J1 "X=0BC0,-9,0,0,65535\n", 2, kVerdictAdjusted, "size -9 -> -4 (a size stops at -4)", "signed 32-bit", "write the size as -4"},
    {J1 "X=0BC0,260,0,0,65535\n", 2, kVerdictAdjusted, "size 260 -> 4 (only its low 8 bits count)", "", "write the size as 4"},
    {J1 "X=0BC0,200,0,0,65535\n", 2, kVerdictAdjusted, "size 200 -> -4 (only its low 8 bits count, -56, and a size stops at -4)", "", ""},
    {J1 "X=1FFFF,2,0,0,65535\n", 2, kVerdictAdjusted, "offset 1FFFF -> FFFF (only its low 16 bits count)", "X axis <- offset FFFF", "write the offset as FFFF"},
    {J1 "Y=0bc2, 2, x4000, 0, 0\n", 2, kVerdictAdjusted, "equal range ends made one apart, 0 and 1", "0 gives one end, 1 the other", "fields 4 and 5"},
    {J1 "X=0BC0,2\n", 2, kVerdictAdjusted, "no range given, so its ends are 0 and 1", "", ""},
    // a button group or hat without a range is no adjustment: only axes use it
    {J1 "Btns1=3300,4\n", 2, kVerdictUsed, "", "", ""},
    // accepted, but reads nothing
    {J1_FED "Btns2=3304\n", 3, kVerdictReadsNothing, "no size, so no byte is read", "buttons 32-63 stay off", "Btns2=3304,4"},
    {J1_FED "POV2=0BEC\n", 3, kVerdictReadsNothing, "no size", "hat 2 points North from the device's second report on", "POV2=0BEC,2"},
    {J1_FED "POVswitch=Yes\nPOV3=0BEC\n", 4, kVerdictReadsNothing, "no size", "", "POV3=0BEC,1"},
    {J1 "X=10000,2\n", 2, kVerdictReadsNothing, "offset 10000 keeps only its low 16 bits, 0000, so nothing is read", "the X axis gets no source: its field stays 0", "write an offset of 1 to FFFF"},
    {J1 "Btns4=20000,4,5\n", 2, kVerdictReadsNothing, "keeps only its low 16 bits", "buttons 96-127: x00000005 in the first report, then all off", ""},
    // skipped, each with its fix
    {J1_FED "X=0x0BC0,2\n", 3, kVerdictSkipped, "the offset reads as 0, the x of 0x ends it", "the X axis gets no source", "write the offset without 0x: X=0BC0,2"},
    {J1_FED "X=x0BC0,2\n", 3, kVerdictSkipped, "an x cannot begin it", "", "write the offset without x: X=0BC0,2"},
    {J1_FED "X=0000,2\n", 3, kVerdictSkipped, "the offset is 0", "", "1 to FFFF"},
    {J1_FED "X=$0BC0,2\n", 3, kVerdictSkipped, "it must begin with a hexadecimal digit", "", "X=0BC0,2"},
    {J1_FED "R=0BB4\n", 3, kVerdictSkipped, "an axis needs a size", "", "R=0BB4,2"},
    {J1_FED "Btns1=3300\n", 3, kVerdictSkipped, "Btns1 needs a size", "buttons 0-31 stay off", "Btns1=3300,4"},
    {J1_FED "X=0BC0,0\n", 3, kVerdictSkipped, "the size reads as 0", "", "a size of 1 to 4"},
    {J1_FED "X=0BC0,\n", 3, kVerdictSkipped, "the size reads as 0", "", ""},
    {J1_FED "X=0BC0,abc\n", 3, kVerdictSkipped, "the size reads as 0", "", ""},
    {J1_FED "X=0BC0,256\n", 3, kVerdictSkipped, "size 256 counts as 0 (only its low 8 bits are used)", "", ""},
    {J1_FED "X=\n", 3, kVerdictSkipped, "no value", "", "X=0BC0,2"},
    {J1_FED "X\n", 3, kVerdictSkipped, "the line has no '='", "", ""},
    {J1 "X=0x0BC0,2\n", 2, kVerdictSkipped, "", "device 1 is not fed at all", ""},
    // ignored: other keys and second copies
    {J1_FED "Btn1=3300,4\n", 3, kVerdictIgnored, "not a key of a device section", "nothing reads it", "did you mean Btns1?"},
    {J1_FED "POV0=0BEC,1\n", 3, kVerdictIgnored, "", "", "the hats are POV1 to POV4"},
    {J1_FED "Xaxis=0BC0,2\n", 3, kVerdictIgnored, "", "", "did you mean X?"},
    {J1_FED "Btns5=3300,4\n", 3, kVerdictIgnored, "", "", "the button groups are Btns1 to Btns4"},
    {J1_FED "Throttle=3300,4\n", 3, kVerdictIgnored, "", "", "a device section knows X, Y"},
    {J1_FED "y=0BC0,1\n", 3, kVerdictIgnored, "y is given on line 2 already; only that one counts", "", "keep one y line"},
};

TEST(CheckRows, VerdictTable) {
    for (const RowCase& c : kRowCases) {
        Check(c.text);
        SCOPED_TRACE(std::string("file:\n") + c.text + "check said:\n" + Describe());
        const KeyRow* row = RowAt(c.line);
        ASSERT_NE(row, nullptr) << "no row for line " << c.line;
        EXPECT_STREQ(VerdictName(row->verdict), VerdictName(c.verdict));
        const char* wanted[3] = {c.why, c.means, c.fix};
        const std::string* got[3] = {&row->why, &row->means, &row->fix};
        const char* names[3] = {"why", "means", "fix"};
        for (int i = 0; i < 3; ++i) {
            if (wanted[i][0] == '\0') continue;
            EXPECT_NE(got[i]->find(wanted[i]), std::string::npos) << names[i] << " is \"" << *got[i] << "\", wanted \""
                                                                  << wanted[i] << "\" in it";
        }
    }
}

// A row's means/why/fix must say nothing when the key is used as written.
TEST(CheckRows, UsedAsWrittenHasNoWhyOrFix) {
    Check(J1 "X=0BC0,-2,0,-16384,16383\nBtns1=3300,4\n");
    ASSERT_EQ(Result.rows.size(), 2u) << Describe();
    for (const KeyRow& row : Result.rows) {
        EXPECT_EQ(row.why, "") << Describe();
        EXPECT_EQ(row.fix, "") << Describe();
    }
}

// One warning the check must give: the file, the line it must name and a text it must contain.
struct WarningCase {
    const char* text;
    int line;
    const char* contains;
};

const WarningCase kWarningCases[] = {
    {J1_FED "Btn1=3300,4\n", 3, "[Joystick1] has no key Btn1: nothing reads it; did you mean Btns1?"},
    {J1_FED "POV0=0BEC,1\n", 3, "[Joystick1] has no key POV0"},
    {J1_FED "Xaxis=0BC0,2\n", 3, "did you mean X?"},
    {J1_FED "Y=0BC0,2\n", 3, "Y appears twice in [Joystick1]: only line 2 counts, this one is never read"},
    {"[Joystick0]\nX=0BC0,2\n" J1_FED, 1, "[Joystick0] is never read: devices run from 1 to 16"},
    {J1_FED "[Joystick17]\nX=0BC0,2\n", 3, "[Joystick17] is never read: devices run from 1 to 16"},
    {J1_FED "[Joystick01]\nX=0BC0,2\n", 3, "[Joystick01] is never read: write [Joystick1], without a leading zero"},
    {J1_FED "[Joystick 1]\nX=0BC0,2\n", 3, "[Joystick 1] is never read: write [Joystick1], the number right after"},
    {J1_FED "[Settings]\nSpeed=2\n", 3, "[Settings] is never read: Quillmere reads only [Joystick1] to [Joystick16], [Logging] and [Options]"},
    {J1_FED "[Joystick]\nX=0BC0,2\n", 3, "[Joystick] is never read: Quillmere reads only [Joystick1] to [Joystick16], [Logging] and [Options]"},
    {J1_FED "[joystick1]\nX=0BC0,2\n", 3, "[joystick1] appears again: only the first, on line 1, is read"},
    {"X=0BC0,2\n" J1_FED, 1, "X stands before any section: nothing reads it"},
    {J1_FED "[Logging]\nLogFile=Yes\n", 4, "[Logging] has no key LogFile"},
    {J1_FED "[Logging]\nLogConsole=Yes\nlogconsole=No\n", 5, "logconsole appears twice in [Logging]: only line 4 counts"},
    {J1_FED "[Logging]\nLogConsole=True\n", 4, "LogConsole=True turns the log and the console off"},
    {J1 "Z=0BC4,1,0,0,65535\n", 2, "Z reads 1 byte, which give 0 to 255, but its range runs 0 to 65535: the axis moves over only 0.3% of its travel"},
    {J1 "Z=0BC4,-1,0,0,255\n", 2, "Z reads signed 1 byte, which give -128 to 127, but its range runs 0 to 255: the axis moves over only 50.0% of its travel"},
    {J1 "Z=0BC4,1,0,1000,2000\n", 2, "the axis stays at one end"},
    {J1 "Z=0BC4,2,0,0,100000000\n", 2, "less than 0.1%"},
    {J1 "V=0BC6,2,40000,0,32767\n", 2, "V's initial value 40000 lies outside its range 0 to 32767: the first report puts the axis at an end"},
    {J1 "V=0BC6,2,,100,200\n", 2, "V's initial value 0 lies outside its range 100 to 200"},
    {J1 "POVswitch=True\n" "X=0BC0,2,0,0,65535\n", 2, "POVswitch=True is not yes: the hats of device 1 stay continuous"},
    {J1 "POVswitch=1\n" "X=0BC0,2,0,0,65535\n", 2, "POVswitch=1 is not yes"},
    {J1 "POVswitch=Y\n" "X=0BC0,2,0,0,65535\n", 2, "POVswitch=Y is not yes"},
    {J1 "POVswitch=On\n" "X=0BC0,2,0,0,65535\n", 2, "POVswitch=On is not yes"},
    {J1 "X=0BC0,2,0,0,65535\n[Joystick2]\nY=0BC0,-1,0,-128,127\n", 4,
     "[Joystick2] Y reads offset 0BC0 as signed 1 byte, but [Joystick1] X (line 2) reads it as 2 bytes"},
    {"\xEF\xBB\xBF" J1_FED, 1, "UTF-8 byte-order mark"},
    // [Options]: other keys, second copies, yes-lookalikes and the PollPeriod values taken as 50
    {J1_FED "[Options]\nSpeed=2\n", 4, "[Options] has no key Speed: nothing reads it (it knows FollowSimulator, PollPeriod, TimingReport and TrayIcon)"},
    {J1_FED "[Options]\nPollRate=20\n", 4, "[Options] has no key PollRate: nothing reads it; did you mean PollPeriod?"},
    {J1_FED "[Options]\nfollow=Yes\n", 4, "[Options] has no key follow: nothing reads it; did you mean FollowSimulator?"},
    {J1_FED "[Options]\nPollPeriod=20\npollperiod=40\n", 5, "pollperiod appears twice in [Options]: only line 4 counts, this one is never read"},
    {J1_FED "[Options]\nFollowSimulator=Yes\nFollowSimulator=No\n", 5, "FollowSimulator appears twice in [Options]: only line 4 counts"},
    {J1_FED "[Options]\nPollPeriod=20\n[options]\nPollPeriod=40\n", 5, "[options] appears again: only the first, on line 3, is read"},
    {J1_FED "[Options]\nFollowSimulator=True\n", 4, "FollowSimulator=True is not yes: Quillmere does not wait for the simulator and ends without it; write FollowSimulator=Yes to follow it"},
    {J1_FED "[Options]\nFollowSimulator=1\n", 4, "FollowSimulator=1 is not yes"},
    {J1_FED "[Options]\nFollowSimulator=Y\n", 4, "FollowSimulator=Y is not yes"},
    {J1_FED "[Options]\nFollowSimulator=On\n", 4, "FollowSimulator=On is not yes"},
    {J1_FED "[Options]\nPollPeriod=5\n", 4, "PollPeriod=5 is out of range 10 to 1000: Quillmere polls every 50 ms (and logs so at every load)"},
    {J1_FED "[Options]\nPollPeriod=1001\n", 4, "PollPeriod=1001 is out of range 10 to 1000: Quillmere polls every 50 ms"},
    {J1_FED "[Options]\nPollPeriod=-20\n", 4, "PollPeriod=-20 is out of range"},
    {J1_FED "[Options]\nPollPeriod=20ms\n", 4, "PollPeriod=20ms is not a whole number of milliseconds: Quillmere polls every 50 ms without a word; write the number alone, 10 to 1000"},
    {J1_FED "[Options]\nPollPeriod=fast\n", 4, "PollPeriod=fast is not a whole number"},
    {J1_FED "[Options]\nPollPeriod=20 ; fast\n", 4, "PollPeriod=20 ; fast is not a whole number"},
    {J1_FED "[Options]\nPollPeriod=2.5\n", 4, "PollPeriod=2.5 is not a whole number"},
    {J1_FED "[Options]\nTrayIcon=True\n", 4, "TrayIcon=True is not yes: Quillmere shows no icon in the notification area; write TrayIcon=Yes for one"},
    {J1_FED "[Options]\nTrayIcon=On\n", 4, "TrayIcon=On is not yes"},
    {J1_FED "[Options]\nTrayIcon=1\n", 4, "TrayIcon=1 is not yes"},
    {J1_FED "[Options]\nTray=Yes\n", 4, "[Options] has no key Tray: nothing reads it; did you mean TrayIcon?"},
    {J1_FED "[Options]\nTrayIcon=Yes\ntrayicon=No\n", 5, "trayicon appears twice in [Options]: only line 4 counts"},
    {J1_FED "[Options]\nTimingReport=9\n", 4, "TimingReport=9 is out of range 10 to 3600: Quillmere writes no timing report"},
    {J1_FED "[Options]\nTimingReport=1\n", 4, "TimingReport=1 is out of range 10 to 3600"},
    {J1_FED "[Options]\nTimingReport=3601\n", 4, "TimingReport=3601 is out of range 10 to 3600"},
    {J1_FED "[Options]\nTimingReport=-10\n", 4, "TimingReport=-10 is out of range 10 to 3600"},
    {J1_FED "[Options]\nTimingReport=10s\n", 4, "TimingReport=10s is not a whole number of seconds: Quillmere writes no timing report without a word; write the number alone, 10 to 3600"},
    {J1_FED "[Options]\nTimingReport=ten\n", 4, "TimingReport=ten is not a whole number of seconds"},
    {J1_FED "[Options]\nTimingReport=2.5\n", 4, "TimingReport=2.5 is not a whole number of seconds"},
    {J1_FED "[Options]\nTimingReports=10\n", 4, "[Options] has no key TimingReports: nothing reads it; did you mean TimingReport?"},
    {J1_FED "[Options]\nTiming=10\n", 4, "[Options] has no key Timing: nothing reads it; did you mean TimingReport?"},
    {J1_FED "[Options]\nTimingReport=10\ntimingreport=20\n", 5, "timingreport appears twice in [Options]: only line 4 counts, this one is never read"},
    {J1 "X=0BC0,2,0,0,65535" "                                                                      "
        "                                                                      ,7\n", 2,
     "X's value is longer than the 127 characters the program reads: the rest is never read"},
};

TEST(CheckWarnings, WarningTable) {
    for (const WarningCase& c : kWarningCases) {
        Check(c.text);
        SCOPED_TRACE(std::string("file:\n") + c.text + "check said:\n" + Describe());
        bool found = false;
        for (const Warning& w : Result.warnings) {
            if (w.line == c.line && w.text.find(c.contains) != std::string::npos) found = true;
        }
        EXPECT_TRUE(found) << "no warning on line " << c.line << " with \"" << c.contains << "\"";
        EXPECT_EQ(Result.exitCode, Result.configuredMask != 0 ? 1 : 2);
    }
}

// What must not be warned about: a full range for its size, an initial value inside the range, a
// second key reading the same offset with the same size, No and Yes for POVswitch.
TEST(CheckWarnings, NoWarningForWhatIsMeant) {
    const char* const files[] = {
        J1 "Z=0BC4,1,0,0,255\nX=0BC0,-2,0,-32768,32767\nT=0BC8,4,0,-2147483648,2147483647\n",
        J1 "V=0BC6,2,150,100,200\n",
        J1 "X=0BC0,2,0,0,65535\n[Joystick2]\nX=0BC0,2,0,65535,0\n",
        J1 "POVswitch=No\nX=0BC0,2,0,0,65535\n[Joystick2]\nPOVswitch=Yes\nX=0BC0,2,0,0,65535\n",
        J1 "X=0BC0,2,0,0,65535\n[Logging]\nLogConsole=No\nConsoleWindow=10,20,810,620\nConsoleWindowTopMost=No\n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nFollowSimulator=Yes\nPollPeriod=20\n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nfollowsimulator=No\npollperiod= 1000 \n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nPollPeriod=\nFollowSimulator=\n",  // empty: the defaults, as documented
        J1 "X=0BC0,2,0,0,65535\n[Options]\n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nTimingReport=10\n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nTimingReport=3600\n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nTimingReport= 60 \n",
        J1 "X=0BC0,2,0,0,65535\n[Options]\nTimingReport=0\n",  // 0: no report, the way to write none
        J1 "X=0BC0,2,0,0,65535\n[Options]\nTimingReport=\n",
    };
    for (const char* text : files) {
        EXPECT_EQ(Check(text), 0) << "file:\n" << text << "check said:\n" << Describe();
        EXPECT_EQ(Result.warnings.size(), 0u);
    }
}

// The program writes its log and the console's place beside its configuration: a folder that
// refuses a new file is warned about once, as a matter of the whole file; one that takes it is
// left as it was, the probe gone. A refusal other than access denied says nothing.
TEST(CheckWarnings, AFolderThatIsNotWritableIsWarnedAbout) {
    struct Case {
        DWORD refusal;  // 0: the folder takes the file
        int warnings;
    } const cases[] = {{0, 0}, {ERROR_ACCESS_DENIED, 1}, {ERROR_NOT_ENOUGH_MEMORY, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("refusal " + std::to_string(c.refusal));
        std::string path = fake::TempPath("check.ini");
        fake::WriteTextFile(path, J1 "X=0BC0,-2,0,-16384,16383\n");
        fake::ClearCalls();
        if (c.refusal != 0) fake::FailCall("CreateFileA", c.refusal);
        int code = CheckConfiguration(path.c_str(), &Result);
        fake::StopFailing("CreateFileA");
        EXPECT_EQ(fake::CallsStartingWith("CreateFileA("),
                  (std::vector<std::string>{"CreateFileA(" + fake::TempPath("quillmere-check.probe") +
                                            ",0x40000000,0,1,0x4000100)"}));
        EXPECT_FALSE(fake::FileExists(fake::TempPath("quillmere-check.probe"))) << "the probe is gone";
        ASSERT_EQ((int)Result.warnings.size(), c.warnings) << Describe();
        EXPECT_EQ(code, c.warnings);
        if (c.warnings) {
            EXPECT_EQ(Result.warnings[0].line, 0);
            EXPECT_EQ(Result.warnings[0].text,
                      "the file's folder is not writable: a Quillmere.exe there writes no log, opens no console "
                      "and cannot save the console's place; put the program in a folder of your own");
        }
    }
}

TEST(CheckResultCodes, ExitCodes) {
    struct Case {
        const char* text;
        int exitCode;
    } const cases[] = {
        {J1 "X=0BC0,-2,0,-16384,16383\n", 0},
        {J1 "X=0BC0,-2,0,-16384,16383\nY=0x0BC2,2,0,0,65535\n", 1},  // a skipped key
        {J1 "X=0BC0,2\n", 1},                                          // an adjusted key
        {J1 "X=0BC0,-2,0,-16384,16383\nBtns2=3304\n", 1},              // a key that reads nothing
        {J1 "X=0BC0,-2,0,-16384,16383\n[Joystick01]\n", 1},           // a warning only
        {J1 "X=0x0BC0,2\n", 2},                                        // no device yields a control
        {"; nothing but a comment\n", 2},
        {"[Joystick1]\nPOVswitch=Yes\n", 2},                           // POVswitch alone configures nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.text), c.exitCode) << "file:\n" << c.text << "check said:\n" << Describe();
    }
}

TEST(CheckResultCodes, UnreadableFileGivesTwo) {
    EXPECT_EQ(CheckConfiguration(fake::TempPath("missing.ini").c_str(), &Result), 2);
    EXPECT_FALSE(Result.readable);
    EXPECT_EQ(Result.problem, "there is no such file");
    std::string folder = fake::TempPath("");
    EXPECT_EQ(CheckConfiguration(folder.c_str(), &Result), 2);
    EXPECT_EQ(Result.problem, "it is a folder");
}

// The summary: devices and controls in use, the reads and the bytes of the request block (16 of
// header per read and its data, then the 4-byte terminator), the Logging settings in effect.
TEST(CheckSummary, ReadsBytesAndLogging) {
    Check(J1 "X=0BC0,-2,0,-16384,16383\nBtns1=3300,4\nBtns2=3304\nPOV1=10000,1\n"
             "[Joystick3]\nPOVswitch=Yes\nPOV1=0BEC,1\n"
             "[Logging]\nLogConsole=No\nConsoleWindow=10,20,810,620\n");
    EXPECT_EQ(Result.configuredMask, 0x0005);
    EXPECT_EQ(Result.povSwitchMask, 0x0004);
    EXPECT_EQ(Result.controlsReading[1], 2);  // X and Btns1; Btns2 reads nothing, POV1 has offset 0
    EXPECT_EQ(Result.controlsReading[3], 1);
    EXPECT_EQ(Result.reads, 4u);              // X, Btns1, Btns2 (a read of no byte), POV1 of device 3
    EXPECT_EQ(Result.requestBytes, 4u * 16u + 2u + 4u + 0u + 1u + 4u);
    EXPECT_FALSE(Result.logConsoleOn);
    EXPECT_EQ(Result.logConsole, "No");
    EXPECT_TRUE(Result.consolePlaceKnown);
    EXPECT_EQ(Result.consoleRight - Result.consoleLeft, 800);

    Check(J1 "X=0BC0,2,0,0,65535\n[Logging]\nConsoleWindow=10,20,810\n");
    EXPECT_TRUE(Result.logConsoleOn);
    EXPECT_FALSE(Result.consolePlaceKnown);
}

// The reads of one exchange and the bytes of the block they take, as the cycle lays them out: a
// read for every entry of a fed device that names an offset, a size of 0 too, each 16 bytes of
// header and its data, then 4 bytes of terminator; nothing at all without a read. The largest
// table, every control of every device reading 4 bytes, fits the view whole.
TEST(CheckSummary, ReadsAndTheBytesOfTheirBlock) {
    std::string largest;
    for (int d = 1; d <= kDeviceCount; ++d) {
        largest += "[Joystick" + std::to_string(d) + "]\n";
        for (int i = 0; i < kControlCount; ++i) largest += std::string(ControlKeyNames[i]) + "=0BC0,4,0,0,100\n";
    }
    const struct {
        const char* what;
        std::string text;
        uint32_t reads;
        uint32_t bytes;
    } cases[] = {
        {"no section", "; nothing\n", 0, 0},
        {"POVswitch alone", J1 "POVswitch=Yes\n", 0, 0},
        {"one 2-byte axis", J1 "X=0BC0,2,0,0,65535\n", 1, 16 + 2 + 4},
        {"a read of no byte", J1 "X=0BC0,-1,0,-128,127\nBtns2=3304\n", 2, 16 + 1 + 16 + 0 + 4},
        {"a skipped key and an offset of 0 send nothing", J1 "X=0x0BC0,2\nY=10000,2\nZ=0BC4,4,0,0,9\n", 1, 16 + 4 + 4},
        {"two devices", J1 "X=0BC0,2,0,0,65535\n[Joystick2]\nPOV1=0BEC,1\n", 2, 16 + 2 + 16 + 1 + 4},
        {"every control of every device, 4 bytes each", largest, 256, 256 * (16 + 4) + 4},
    };
    for (const auto& c : cases) {
        Check(c.text);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Result.reads, c.reads) << Describe();
        EXPECT_EQ(Result.requestBytes, c.bytes) << Describe();
        EXPECT_LE(Result.requestBytes, 16384u);
    }
}

// A saved place is what the program makes of it: four numbers with an area place the console;
// fewer numbers, or a rectangle without area, leave it to Windows, and the summary says why.
TEST(CheckSummary, ConsolePlaceAsTheProgramTakesIt) {
    struct Case {
        const char* value;
        bool known;
        const char* line;
    } cases[] = {
        {"10,20,810,620", true, "; console window at 10,20, 800 x 600\n"},
        {"10,10,11,11", true, "; console window at 10,10, 1 x 1\n"},
        {"0,0,0,0", false, "; console window placed by Windows: ConsoleWindow=0,0,0,0 has no area\n"},
        {"10,10,10,50", false, "; console window placed by Windows: ConsoleWindow=10,10,10,50 has no area\n"},
        {"810,620,10,20", false, "; console window placed by Windows: ConsoleWindow=810,620,10,20 has no area\n"},
        {"10,20,810", false,
         "; console window placed by Windows: ConsoleWindow=10,20,810 holds fewer than four numbers\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Check(std::string(J1 "X=0BC0,2,0,0,65535\n[Logging]\nConsoleWindow=") + c.value + "\n");
        EXPECT_EQ(Result.consolePlaceKnown, c.known);
        std::string text = Printed(PrintCheckText);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

// The [Options] settings in effect are the ones the load left: each key's value, and whether the
// period is short enough for the timer's resolution to be raised; the summary's [Options] line and
// the JSON's options say each with the text as written. Shown only with the section; a key whose
// row does not say it unset (TimingReport, TrayIcon) is said only where it is written, so the
// output of a file without it reads as before the key existed.
TEST(CheckSummary, OptionsInEffect) {
    const struct {
        const char* options;  // what follows the device section
        int shown;
        uint32_t follow, period, timing, tray;  // as the load took them
        int raised;
        const char* line;  // the summary's [Options] line, in part; null: no part to see
        const char* json;  // the JSON's options, in part; null: no part to see
    } cases[] = {
        {"", 0, 0, 50, 0, 0, 0, nullptr, nullptr},
        {"[Logging]\nLogConsole=Yes\n", 0, 0, 50, 0, 0, 0, nullptr, nullptr},
        {"[Options]\n", 1, 0, 50, 0, 0, 0,
         "  [Options]: does not follow the simulator (FollowSimulator not set); polls every 50 ms (PollPeriod not set)\n",
         "\"timerResolutionRaised\": false}"},
        {"[Options]\nFollowSimulator=Yes\nPollPeriod=20\n", 1, 1, 20, 0, 0, 1,
         "  [Options]: follows the simulator (FollowSimulator=Yes); polls every 20 ms (PollPeriod=20), with the "
         "system timer's resolution raised while it runs\n",
         "\"timerResolutionRaised\": true}"},
        {"[Options]\nPollPeriod=29\n", 1, 0, 29, 0, 0, 1, "polls every 29 ms (PollPeriod=29), with the system timer's",
         "\"timerResolutionRaised\": true}"},
        {"[Options]\nPollPeriod=30\n", 1, 0, 30, 0, 0, 0, "polls every 30 ms (PollPeriod=30)\n",
         "\"timerResolutionRaised\": false}"},
        {"[Options]\nPollPeriod=10\n", 1, 0, 10, 0, 0, 1, "polls every 10 ms (PollPeriod=10), with",
         "\"timerResolutionRaised\": true}"},
        {"[Options]\nFollowSimulator=True\nPollPeriod=5\n", 1, 0, 50, 0, 0, 0,
         "does not follow the simulator (FollowSimulator=True); polls every 50 ms (PollPeriod=5)\n",
         "\"timerResolutionRaised\": false}"},
        {"[Options]\nPollPeriod=20ms\n", 1, 0, 50, 0, 0, 0, "polls every 50 ms (PollPeriod=20ms)\n",
         "\"timerResolutionRaised\": false}"},
        {"[Options]\nPollPeriod=20\n", 1, 0, 20, 0, 0, 1,
         "(PollPeriod=20), with the system timer's resolution raised while it runs\n",
         "\"pollEveryMs\": 20, \"timerResolutionRaised\": true}"},
        // TrayIcon
        {"[Options]\nTrayIcon=Yes\n", 1, 0, 50, 0, 1, 0,
         "(PollPeriod not set); an icon in the notification area, with a menu (TrayIcon=Yes)\n",
         "\"trayIcon\": \"Yes\", \"trayIconShown\": true}"},
        {"[Options]\nTrayIcon=yes please\n", 1, 0, 50, 0, 1, 0,
         "; an icon in the notification area, with a menu (TrayIcon=yes please)\n", "\"trayIconShown\": true}"},
        {"[Options]\nTrayIcon=No\n", 1, 0, 50, 0, 0, 0, "; no icon in the notification area (TrayIcon=No)\n",
         "\"trayIcon\": \"No\", \"trayIconShown\": false}"},
        {"[Options]\nTrayIcon=True\n", 1, 0, 50, 0, 0, 0, "; no icon in the notification area (TrayIcon=True)\n",
         "\"trayIconShown\": false}"},
        {"[Options]\nTrayIcon=\n", 1, 0, 50, 0, 0, 0, nullptr, nullptr},
        // TimingReport
        {"[Options]\nTimingReport=10\n", 1, 0, 50, 10, 0, 0,
         "(PollPeriod not set); a timing line every 10 s (TimingReport=10)\n",
         "\"timerResolutionRaised\": false, \"timingReport\": \"10\", \"timingLineEverySeconds\": 10}"},
        {"[Options]\nTimingReport=3600\nPollPeriod=20\n", 1, 0, 20, 3600, 0, 1,
         "raised while it runs; a timing line every 3600 s (TimingReport=3600)\n",
         "\"timingReport\": \"3600\", \"timingLineEverySeconds\": 3600}"},
        {"[Options]\nTimingReport= 60 \n", 1, 0, 50, 60, 0, 0, "; a timing line every 60 s (TimingReport=60)\n",
         "\"timingReport\": \"60\", \"timingLineEverySeconds\": 60}"},
        {"[Options]\nTimingReport=0\n", 1, 0, 50, 0, 0, 0, "; no timing lines (TimingReport=0)\n",
         "\"timingReport\": \"0\", \"timingLineEverySeconds\": 0}"},
        {"[Options]\nTimingReport=9\n", 1, 0, 50, 0, 0, 0, "; no timing lines (TimingReport=9)\n",
         "\"timingReport\": \"9\", \"timingLineEverySeconds\": 0}"},
        {"[Options]\nTimingReport=10s\n", 1, 0, 50, 0, 0, 0, "; no timing lines (TimingReport=10s)\n",
         "\"timingLineEverySeconds\": 0}"},
        {"[Options]\nTimingReport=\n", 1, 0, 50, 0, 0, 0, "polls every 50 ms (PollPeriod not set)\n",
         "\"timerResolutionRaised\": false}"},
    };
    for (const auto& c : cases) {
        std::string text = std::string(J1 "X=0BC0,2,0,0,65535\n") + c.options;
        Check(text);
        SCOPED_TRACE("file:\n" + text);
        EXPECT_EQ(Result.optionsShown, c.shown);
        EXPECT_EQ(Result.options[kSettingFollowSimulator].value, c.follow);
        EXPECT_EQ(Result.options[kSettingPollPeriod].value, c.period);
        EXPECT_EQ(Result.options[kSettingTimingReport].value, c.timing);
        EXPECT_EQ(Result.options[kSettingTrayIcon].value, c.tray);
        EXPECT_EQ(Result.timerResolutionRaised, c.raised);
        std::string textOut = Printed(PrintCheckText);
        std::string json = Printed(PrintCheckJson);
        if (c.line != nullptr) {
            EXPECT_NE(textOut.find(c.line), std::string::npos) << textOut;
        }
        if (c.json != nullptr) {
            EXPECT_NE(json.find(c.json), std::string::npos) << json;
        }
        if (c.shown) {
            char fields[160];
            snprintf(fields, sizeof fields, "\"followsSimulator\": %s, ", c.follow ? "true" : "false");
            EXPECT_NE(json.find(fields), std::string::npos) << json;
            snprintf(fields, sizeof fields, "\"pollEveryMs\": %u, \"timerResolutionRaised\": %s",
                     (unsigned)c.period, c.raised ? "true" : "false");
            EXPECT_NE(json.find(fields), std::string::npos) << json;
        } else {
            EXPECT_EQ(textOut.find("[Options]"), std::string::npos) << textOut;
            EXPECT_EQ(json.find("\"options\""), std::string::npos) << json;
        }
        // A key said only where written, and not written: nothing of it anywhere.
        for (int key = 0; key < kSettingCount; ++key) {
            const SettingRow* row = &SettingKeys[key];
            if (row->section != kOptionsSection || row->words.saidUnset || !Result.options[key].text.empty()) continue;
            SCOPED_TRACE(row->name);
            std::string saidOn = std::string(row->words.on).substr(0, std::string(row->words.on).find('%'));
            EXPECT_EQ(textOut.find(row->name), std::string::npos) << textOut;
            EXPECT_EQ(textOut.find(saidOn), std::string::npos) << textOut;
            if (row->words.off != nullptr) {
                EXPECT_EQ(textOut.find(row->words.off), std::string::npos) << textOut;
            }
            EXPECT_EQ(json.find(row->words.jsonText), std::string::npos) << json;
            EXPECT_EQ(json.find(row->words.jsonValue), std::string::npos) << json;
        }
    }
}

// The check reads the file the way the program does but must not clear its archive attribute:
// a running program would then miss the user's last save.
TEST(CheckFile, LeavesTheFileAndItsAttributesAlone) {
    std::string path = fake::TempPath("kept.ini");
    std::string text = J1 "X=0BC0,2\n";
    fake::WriteTextFile(path, text);
    ASSERT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    CheckConfiguration(path.c_str(), &Result);
    EXPECT_EQ(fake::CountCalls("SetFileAttributesA"), 0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(fake::ReadTextFile(path), text);
}

// The scan finds a key as the profile read finds it: any case, white space and quotes around it.
TEST(CheckFile, KeysAreFoundAsTheProfileReadsThem) {
    Check(J1 "X=0BC0,-2,0,-16384,16383\n  y = '0BC2,2,0,0,65535'  \n");
    ASSERT_EQ(Result.rows.size(), 2u) << Describe();
    EXPECT_EQ(Result.rows[1].line, 3);
    EXPECT_EQ(Result.rows[1].written, "0BC2,2,0,0,65535");
    EXPECT_STREQ(VerdictName(Result.rows[1].verdict), "used");
}

TEST(CheckCommand, TextAndJsonAndUsage) {
    std::string path = fake::TempPath("cmd.ini");
    fake::WriteTextFile(path, J1 "X=0x0BC0,2\nY=0BC2,2,0,0,65535\n");
    auto run = [](std::vector<const char*> args, std::string* output) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        std::vector<char*> argv;
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        int code = RunCheckCommand((int)argv.size(), argv.data(), "default.ini",
                                   [](const char* p, char* o, size_t n) { snprintf(o, n, "%s", p); }, nullptr, out);
        fclose(out);
        *output = std::string(text, size);
        free(text);
        return code;
    };
    std::string output;
    EXPECT_EQ(run({"quillmere-check", path.c_str()}, &output), 1);
    EXPECT_NE(output.find("skipped: the offset reads as 0, the x of 0x ends it"), std::string::npos) << output;
    EXPECT_NE(output.find("fix: write the offset without 0x: X=0BC0,2"), std::string::npos) << output;
    EXPECT_NE(output.find("reads per exchange: 1, taking 22 of the request block's 16384 bytes"), std::string::npos)
        << output;
    EXPECT_EQ(run({"quillmere-check", "--json", path.c_str()}, &output), 1);
    EXPECT_NE(output.find("\"verdict\": \"skipped\""), std::string::npos) << output;
    EXPECT_NE(output.find("\"exitCode\": 1"), std::string::npos) << output;
    EXPECT_EQ(run({"quillmere-check"}, &output), 2);  // the default file, which is not there
    EXPECT_NE(output.find("cannot read default.ini: there is no such file"), std::string::npos) << output;
    EXPECT_EQ(run({"quillmere-check", "--bogus"}, &output), 2);
    EXPECT_EQ(run({"quillmere-check", "a.ini", "b.ini"}, &output), 2);
}

}  // namespace

namespace {

// Floating sources: what each kind is, what a few values give by the program's own conversion,
// and why one on a button group or a 4-way hat is skipped.
TEST(CheckFloating, ExplainsEachKindAndEachSkip) {
    ASSERT_EQ(Check("[Joystick1]\nX=0BC0,F8,0,-1.0,1.0\nZ=0BC8,F4\nPOV1=0BD0,F8\nBtns1=0BE0,F8\nY=0BC0,F5\n"
                    "[Joystick2]\nPOVswitch=Yes\nPOV1=0BD0,F8\n"),
              1);
    struct Expected {
        int line;
        Verdict verdict;
        const char* text;  // in why or means
    } rows[] = {
        {2, kVerdictUsed, "a double (F8); -1 gives one end, 1 the other; -1 -> 32768, 0 -> 16384, 1 -> 1"},
        {3, kVerdictAdjusted, "no range given, so its ends are 0 and 1"},
        {3, kVerdictAdjusted, "a float (F4)"},
        {4, kVerdictUsed, "90 -> 9000, -90 -> 27000, 360 -> 0"},
        {5, kVerdictSkipped, "F8 on a button group"},
        {6, kVerdictSkipped, "F5 is no size"},
        {9, kVerdictSkipped, "F8 on a 4-way hat (POVswitch=Yes)"},
    };
    for (const Expected& e : rows) {
        const KeyRow* row = RowAt(e.line);
        ASSERT_NE(row, nullptr) << "no row at line " << e.line << "\n" << Describe();
        EXPECT_EQ(row->verdict, e.verdict) << "line " << e.line << "\n" << Describe();
        EXPECT_NE((row->why + " / " + row->means).find(e.text), std::string::npos)
            << "line " << e.line << " lacks: " << e.text << "\n" << Describe();
    }
    EXPECT_EQ(Result.requestBytes, 3u * 16 + 8 + 4 + 8 + 4u) << "reads of 8, 4 and 8 bytes, and the terminator";
}

}  // namespace
