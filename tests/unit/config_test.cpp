// The configuration: base name, value parsing, the yes rule, the README's worked example and the
// change marker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config_fixture.h"
#include "fake_files.h"
#include "fake_journal.h"

namespace {

struct EntryCase {
    const char* value;
    int control;
    ParseOutcome outcome;
    uint16_t offset;
    int size;
    int32_t initial, first, second;
};

// The value table: each value on its own, for the control it is written under.
const EntryCase kValueCases[] = {
    {"0x0BC2,2", kControlX, kSkippedOffsetZero, 0, 0, 0, 0, 0},
    {"x0BC2,2", kControlX, kSkippedOffsetZero, 0, 0, 0, 0, 0},
    {"0bc2,2", kControlX, kKeyAccepted, 0x0BC2, 2, 0, 0, 1},
    {"0BC2,2", kControlX, kKeyAccepted, 0x0BC2, 2, 0, 0, 1},
    {"10000,2", kControlX, kKeyAccepted, 0x0000, 2, 0, 0, 1},
    {"1FFFF,2", kControlX, kKeyAccepted, 0xFFFF, 2, 0, 0, 1},
    {"0BC2,0", kControlX, kSkippedSizeZero, 0, 0, 0, 0, 0},
    {"0BC2,", kControlX, kSkippedSizeZero, 0, 0, 0, 0, 0},
    {"0BC2,256", kControlX, kSkippedSizeZero, 0, 0, 0, 0, 0},
    {"0BC2,abc", kControlX, kSkippedSizeZero, 0, 0, 0, 0, 0},
    {"0BC2,5", kControlX, kKeyAccepted, 0x0BC2, 4, 0, 0, 1},
    {"0BC2,-9", kControlX, kKeyAccepted, 0x0BC2, -4, 0, 0, 1},
    {"0BC2,-1", kControlX, kKeyAccepted, 0x0BC2, -1, 0, 0, 1},
    {"0BC2,260", kControlX, kKeyAccepted, 0x0BC2, 4, 0, 0, 1},
    {"0BC2,200", kControlX, kKeyAccepted, 0x0BC2, -4, 0, 0, 1},
    {"0BC2,2,0x10", kControlX, kKeyAccepted, 0x0BC2, 2, 0, 0, 1},
    {"0BC2,2,x10", kControlX, kKeyAccepted, 0x0BC2, 2, 16, 0, 1},
    {"0BC2,2,X1f", kControlX, kKeyAccepted, 0x0BC2, 2, 31, 0, 1},
    {"0BC2,2, x10", kControlX, kKeyAccepted, 0x0BC2, 2, 16, 0, 1},
    {"0BC2,2,\tx10", kControlX, kKeyAccepted, 0x0BC2, 2, 0, 0, 1},
    {"0BC2,2,xFFFFFFFF", kControlX, kKeyAccepted, 0x0BC2, 2, -1, 0, 1},
    {"0BC2,4,,100", kControlX, kKeyAccepted, 0x0BC2, 4, 0, 100, 0},
    {"0BC2,4", kControlX, kKeyAccepted, 0x0BC2, 4, 0, 0, 1},
    {"0BC2", kControlX, kSkippedNoComma, 0, 0, 0, 0, 0},
    {"0BC2", kControlT, kSkippedNoComma, 0, 0, 0, 0, 0},
    {"0BC2", kControlBtns1, kSkippedNoComma, 0, 0, 0, 0, 0},
    {"0BC2", kControlBtns2, kKeyAccepted, 0x0BC2, 0, 0, 0, 1},
    {"0BC2", kControlPov4, kKeyAccepted, 0x0BC2, 0, 0, 0, 1},
    // Beyond the README's table of fields: leading spaces, text after numbers, a sixth field, huge
    // numbers that wrap instead of overflowing, and a range whose ends meet at the top.
    {"   0BC2,2", kControlX, kKeyAccepted, 0x0BC2, 2, 0, 0, 1},
    {"0BC2 junk,2 more,7 b,1 c,9 d,5", kControlX, kKeyAccepted, 0x0BC2, 2, 7, 1, 9},
    {"123456789ABC,1", kControlX, kKeyAccepted, 0x9ABC, 1, 0, 0, 1},
    {"0BC2,2,99999999999", kControlX, kKeyAccepted, 0x0BC2, 2, 1215752191, 0, 1},
    {"0BC2,2,0,2147483647,2147483647", kControlX, kKeyAccepted, 0x0BC2, 2, 0, 2147483647, INT32_MIN},
    {",,,,", kControlBtns2, kSkippedOffsetZero, 0, 0, 0, 0, 0},
    {"-0BC2,2", kControlX, kSkippedOffsetZero, 0, 0, 0, 0, 0},
    {"0BC2,+3,-7,-5,5", kControlX, kKeyAccepted, 0x0BC2, 3, -7, -5, 5},
};

TEST(ParseControlValue, ValueTable) {
    for (const EntryCase& c : kValueCases) {
        MappingEntry e = {};
        ParseOutcome outcome = ParseControlValue(c.value, c.control, &e);
        SCOPED_TRACE(std::string("value \"") + c.value + "\" for " + ControlKeyNames[c.control]);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(e.sourceOffset, c.offset);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.initialValue, c.initial);
        EXPECT_EQ(e.firstRangeEnd, c.first);
        EXPECT_EQ(e.secondRangeEnd, c.second);
    }
}

TEST(ParseHex, StopsAtFirstNonDigitAndKeepsLastEightDigits) {
    EXPECT_EQ(ParseHex("0BC2"), 0x0BC2u);
    EXPECT_EQ(ParseHex("ffFF"), 0xFFFFu);
    EXPECT_EQ(ParseHex("0x10"), 0u);
    EXPECT_EQ(ParseHex(""), 0u);
    EXPECT_EQ(ParseHex("G1"), 0u);
    EXPECT_EQ(ParseHex("1g2"), 1u);
    EXPECT_EQ(ParseHex("123456789"), 0x23456789u);
    EXPECT_EQ(ParseHex("12\xC3\xA9"), 0x12u);  // a byte outside 7-bit ASCII ends the number
}

TEST(ParseControlValue, AnyBytesStayInsideTheText) {
    // Every single byte value, alone and around commas, under every control: no crash, no read
    // past the terminator (the sanitizers watch), and a skip or an accept only.
    char text[8];
    for (int b = 1; b < 256; ++b) {
        const char* shapes[] = {"%c", "1%c", "1,%c", "1,2,%c", "1,2,3,%c,", "%c,%c,%c"};
        for (const char* shape : shapes) {
            snprintf(text, sizeof text, shape, b, b, b);
            for (int control = 0; control < kControlCount; ++control) {
                MappingEntry e = {};
                ParseOutcome outcome = ParseControlValue(text, control, &e);
                if (outcome != kKeyAccepted) {
                    EXPECT_EQ(e.sourceOffset, 0);
                    EXPECT_EQ(e.size, 0);
                } else {
                    EXPECT_NE(e.firstRangeEnd, e.secondRangeEnd);
                    EXPECT_LE(e.size, 4);
                    EXPECT_GE(e.size, -4);
                }
            }
        }
    }
}

// --- base name ---

struct BaseNameCase {
    const char* modulePath;
    const char* baseName;
};

TEST(DeriveBaseName, CutsAtTheLastDotAnywhere) {
    const BaseNameCase cases[] = {
        {"D:\\Tools\\feeder.exe", "D:\\Tools\\feeder"},
        {"D:\\My.Tools\\feeder", "D:\\My"},
        {"D:\\Tools\\feeder", ""},
        {"C:\\a.b\\c.d.exe", "C:\\a.b\\c.d"},
    };
    for (const BaseNameCase& c : cases) {
        fake::SetModulePath(c.modulePath);
        DeriveBaseName(nullptr);
        EXPECT_STREQ(BaseName, c.baseName) << "module path " << c.modulePath;
        EXPECT_EQ(BaseNameLength, (int32_t)strlen(c.baseName));
    }
    fake::SetModulePath("D:\\Tools\\feeder.exe");
    DeriveBaseName(nullptr);
    EXPECT_EQ(BaseNameLength, 15);
    LoadConfiguration();  // the file is missing; the path is built all the same
    EXPECT_STREQ(IniPath, "D:\\Tools\\feeder.ini");
}

TEST(DeriveBaseName, LongestPathLeavesRoomForTheSuffix) {
    std::string path(MAX_PATH - 5, 'a');
    path += ".exe";  // 259 characters
    fake::SetModulePath(path);
    EXPECT_EQ(DeriveBaseName(nullptr), 1);
    EXPECT_EQ(BaseNameLength, MAX_PATH - 5);
    LoadConfiguration();
    EXPECT_EQ(strlen(IniPath), (size_t)MAX_PATH - 1);
}

// In the UTF-8 code page a path of MAX_PATH characters may take three bytes a character: such a
// path is taken whole, and one byte more is refused rather than cut into another file's name.
TEST(DeriveBaseName, APathInUtf8IsTakenWholeOrNotAtAll) {
    const struct {
        const char* what;
        size_t bytes;  // of the whole path, ".exe" included
        int taken;
    } cases[] = {
        {"130 Cyrillic letters of two bytes and more", 2 * 130 + 40, 1},
        {"3 x MAX_PATH bytes", 3 * MAX_PATH, 1},
        {"one byte more", 3 * MAX_PATH + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = "C:\\";
        while (path.size() + 2 + 4 <= c.bytes) path += "\xD0\x9F";  // П
        while (path.size() + 4 < c.bytes) path += "a";
        path += ".exe";
        ASSERT_EQ(path.size(), c.bytes);
        fake::SetModulePath(path);
        EXPECT_EQ(DeriveBaseName(nullptr), c.taken);
        if (c.taken) {
            EXPECT_EQ(std::string(BaseName), path.substr(0, path.size() - 4));
            LoadConfiguration();
            EXPECT_EQ(std::string(IniPath), path.substr(0, path.size() - 4) + ".ini");
        } else {
            EXPECT_STREQ(BaseName, "") << "nothing of a cut path is kept";
        }
    }
}

TEST(LoadConfiguration, IniPathIgnoresASuffixAlreadyInTheBaseNameBuffer) {
    fake::SetModulePath("C:\\Q\\Quillmere.exe");
    DeriveBaseName(nullptr);
    strcpy(BaseName + BaseNameLength, ".log");  // what opening the log leaves behind
    LoadConfiguration();
    EXPECT_STREQ(IniPath, "C:\\Q\\Quillmere.ini");
}

// --- loading from a file ---

class Loader : public ConfigFileTest {};

// The worked example is the block after "The worked example" in the README, so the file users
// are shown is the file that is tested.
std::string WorkedExample() {
    std::string all = fake::ReadTextFile(QM_SOURCE_DIR "/README.md");
    size_t at = all.find("The worked example");
    size_t begin = all.find("```\n", at);
    size_t end = all.find("```", begin + 4);
    EXPECT_NE(at, std::string::npos) << "the README has no worked example";
    if (at == std::string::npos || begin == std::string::npos || end == std::string::npos) return "";
    return all.substr(begin + 4, end - begin - 4);
}

TEST_F(Loader, WorkedExampleEntryByEntry) {
    Write(WorkedExample());
    LoadConfiguration();

    struct Row {
        int control;
        uint16_t offset;
        int size;
        int32_t initial, first, second;
    };
    const Row rows[] = {
        {kControlX, 0x0BC0, -2, 0, -16384, 16383}, {kControlY, 0x0BC2, 2, 16384, 0, 1},
        {kControlZ, 0, 0, 0, 0, 0},                {kControlR, 0, 0, 0, 0, 0},
        {kControlBtns1, 0x3300, 4, 0, 0, 1},       {kControlBtns2, 0x3304, 0, 0, 0, 1},
        {kControlPov1, 0x0BEC, 1, 0, 5, 6},
    };
    for (const Row& r : rows) {
        const MappingEntry& e = MappingTable[2][r.control];
        SCOPED_TRACE(ControlKeyNames[r.control]);
        EXPECT_EQ(e.sourceOffset, r.offset);
        EXPECT_EQ(e.size, r.size);
        EXPECT_EQ(e.initialValue, r.initial);
        EXPECT_EQ(e.firstRangeEnd, r.first);
        EXPECT_EQ(e.secondRangeEnd, r.second);
    }
    // Everything else, on every device, stays zero.
    static const MappingEntry kZero = {};
    for (int d = 0; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            bool listed = d == 2 && (i == kControlX || i == kControlY || i == kControlBtns1 ||
                                     i == kControlBtns2 || i == kControlPov1);
            if (!listed) {
                EXPECT_EQ(memcmp(&MappingTable[d][i], &kZero, sizeof kZero), 0) << d << "/" << i;
            }
        }
    }
    EXPECT_EQ(ConfiguredMask, 0x0002);
    EXPECT_EQ(PovSwitchMask, 0x0002);
    EXPECT_EQ(FirstLoadFlag, 0);
}

TEST_F(Loader, EveryKeyOfEverySectionTakesEffect) {
    std::string ini;
    for (int d = 1; d <= kDeviceCount; ++d) {
        ini += "[Joystick" + std::to_string(d) + "]\nPOVswitch=Yes\n";
        for (int i = 0; i < kControlCount; ++i) {
            char value[32];
            snprintf(value, sizeof value, "%X,1", 0x100 * d + i);
            ini += std::string(ControlKeyNames[i]) + "=" + value + "\n";
        }
    }
    Write(ini);
    LoadConfiguration();
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            EXPECT_EQ(MappingTable[d][i].sourceOffset, 0x100 * d + i) << d << "/" << ControlKeyNames[i];
        }
    }
    EXPECT_EQ(ConfiguredMask, 0xFFFF);
    EXPECT_EQ(PovSwitchMask, 0xFFFF);
}

struct YesCase {
    const char* value;
    bool yes;
};
// The yes rule of every Yes/No key: the first three characters, in any case.
const YesCase kYesCases[] = {
    {"Yes", true},  {"yes", true}, {"YES", true}, {"yEs please", true}, {"Yesterday", true},
    {"Ye", false},  {"Y", false},  {"", false},   {" Yes", false},      {"No", false},
    {"true", false}, {"1", false}, {"Yeah", false}, {"Y3s", false},
};

TEST(SaysYes, FirstThreeCharactersInAnyCase) {
    for (const YesCase& c : kYesCases) EXPECT_EQ(SaysYes(c.value), c.yes) << "[" << c.value << "]";
}

TEST_F(Loader, PovSwitchFollowsTheYesRule) {
    // One device per case, in one file: the masks only ever gain bits, so one load shows all.
    std::string ini;
    uint16_t expected = 0;
    int device = 1;
    for (const YesCase& c : kYesCases) {
        if (device > kDeviceCount) break;
        ini += "[Joystick" + std::to_string(device) + "]\nX=0BC0,2\nPOVswitch=\"" + c.value + "\"\n";
        if (c.yes) expected |= (uint16_t)(1u << (device - 1));
        ++device;
    }
    Write(ini);
    LoadConfiguration();
    EXPECT_EQ(PovSwitchMask, expected);
}

TEST_F(Loader, OnlySectionsJoystick1To16AreRead) {
    Write("[Joystick0]\nX=0BC0,2\n[Joystick17]\nX=0BC0,2\n[Joystick01]\nX=0BC0,2\n"
          "[joystick16]\nx=0bc0,2\npovswitch=Yes please\n");
    LoadConfiguration();
    EXPECT_EQ(ConfiguredMask, 0x8000);
    EXPECT_EQ(PovSwitchMask, 0x8000);
    EXPECT_EQ(MappingTable[16][kControlX].sourceOffset, 0x0BC0);
    EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0);
}

TEST_F(Loader, PovSwitchAloneSetsNoConfiguredBit) {
    Write("[Joystick3]\nPOVswitch=YES\n[Joystick4]\nPOVswitch=Y\n");
    LoadConfiguration();
    EXPECT_EQ(ConfiguredMask, 0);
    EXPECT_EQ(PovSwitchMask, 0x0004);
}

TEST_F(Loader, FileWithoutDeviceSectionsGivesEmptyTable) {
    Write("[Logging]\nLogConsole=Yes\n");
    LoadConfiguration();
    EXPECT_EQ(ConfiguredMask, 0);
    EXPECT_EQ(FirstLoadFlag, 0);
}

TEST_F(Loader, MissingAtStartThenAppearing) {
    LoadConfiguration();
    EXPECT_EQ(FirstLoadFlag, 1);
    EXPECT_EQ(ConfiguredMask, 0);

    Write("[Joystick1]\nX=0BC0,2\n");
    SetFileAttributesA((base_ + ".ini").c_str(), FILE_ATTRIBUTE_NORMAL);  // archive clear
    LoadConfiguration();  // the first load reads whatever the attributes say
    EXPECT_EQ(FirstLoadFlag, 0);
    EXPECT_EQ(ConfiguredMask, 0x0001);
}

// A load clears the value buffers, which the driver then sees until the next read: so whether a
// load happened shows in a buffer the test fills between loads.
bool LoadClearedTheBuffers() {
    MappingTable[1][kControlX].valueBuffer[0] = 0x55;
    LoadConfiguration();
    return MappingTable[1][kControlX].valueBuffer[0] == 0;
}

TEST_F(Loader, UnchangedFileIsLeftAloneAndAWriteIsReadAgain) {
    Write("[Joystick1]\nX=0BC0,2\n");
    LoadConfiguration();
    EXPECT_FALSE(LoadClearedTheBuffers());
    EXPECT_FALSE(LoadClearedTheBuffers());

    Write("[Joystick1]\nX=0BC0,2\nY=0BC2,2\n");
    EXPECT_TRUE(LoadClearedTheBuffers());
    EXPECT_EQ(MappingTable[1][kControlY].sourceOffset, 0x0BC2);
    Write("[Joystick1]\nY=0BC4,2\n");
    LoadConfiguration();
    EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0);  // the whole table is rebuilt
    EXPECT_EQ(MappingTable[1][kControlY].sourceOffset, 0x0BC4);
}

// The marker is cleared before the file is read, so a save that lands while a load reads the
// file leaves the marker set, and the next reload takes the saved file up.
std::string g_iniPath;
int g_readsUntilSave = -1;
void SaveDuringTheLoad() {
    if (g_readsUntilSave > 0 && --g_readsUntilSave == 0) {
        fake::WriteTextFile(g_iniPath, "[Joystick1]\nY=0BC2,2\n");
    }
}

TEST_F(Loader, ASaveDuringALoadIsTakenUpAtTheNextReload) {
    Write("[Joystick1]\nX=0BC0,2\n");
    LoadConfiguration();
    Write("[Joystick1]\nX=0BC4,2\n");
    g_iniPath = base_ + ".ini";
    g_readsUntilSave = 5;  // halfway through device 1's keys
    fake::SetProfileReadHook(SaveDuringTheLoad);
    LoadConfiguration();
    fake::SetProfileReadHook(nullptr);
    LoadConfiguration();
    EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0);
    EXPECT_EQ(MappingTable[1][kControlY].sourceOffset, 0x0BC2);
}

TEST_F(Loader, FailedAttributeResetReadsAtEveryReload) {
    Write("[Joystick1]\nX=0BC0,2\n");
    fake::FailCall("SetFileAttributesA", ERROR_ACCESS_DENIED, 1, -1);
    LoadConfiguration();
    EXPECT_TRUE(LoadClearedTheBuffers());
    EXPECT_TRUE(LoadClearedTheBuffers());
}

TEST_F(Loader, MasksOnlyGainBitsAndLoadsClearValueBuffers) {
    Write("[Joystick1]\nX=0BC0,2\nPOVswitch=Yes\n[Joystick2]\nX=0BC0,2\n");
    LoadConfiguration();
    MappingTable[1][kControlX].valueBuffer[0] = 0x55;
    Write("[Joystick1]\nPOVswitch=No\n[Joystick3]\nBtns2=3304\n");
    LoadConfiguration();
    EXPECT_EQ(ConfiguredMask, 0x0007);
    EXPECT_EQ(PovSwitchMask, 0x0001);
    EXPECT_EQ(MappingTable[1][kControlX].valueBuffer[0], 0);
    EXPECT_EQ(MappingTable[2][kControlX].sourceOffset, 0);
}

TEST_F(Loader, RemovedFileKeepsTheTable) {
    Write("[Joystick1]\nX=0BC0,2\n");
    LoadConfiguration();
    remove((base_ + ".ini").c_str());
    LoadConfiguration();
    EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0x0BC0);
    EXPECT_EQ(ConfiguredMask, 0x0001);
}

TEST_F(Loader, LongValueIsCutTo127Characters) {
    // 127 characters reach only into the spaces; the size after them is never seen.
    Write("[Joystick1]\nBtns2=3304" + std::string(130, ' ') + ",2\nX=0BC0,2," + std::string(200, '9') + "\n");
    LoadConfiguration();
    EXPECT_EQ(MappingTable[1][kControlBtns2].size, 0);  // accepted bare, no comma within reach
    EXPECT_EQ(MappingTable[1][kControlBtns2].sourceOffset, 0x3304);
    EXPECT_EQ(MappingTable[1][kControlX].size, 2);
}

TEST(ValueBufferReference, RoundTripsAndRejectsOutsideTheDevices) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        for (int i = 0; i < kControlCount; ++i) {
            EXPECT_EQ(ValueBufferFromReference(ValueBufferReference(d, i)), MappingTable[d][i].valueBuffer);
        }
    }
    EXPECT_EQ(ValueBufferFromReference(0), nullptr);
    EXPECT_EQ(ValueBufferFromReference(ValueBufferReference(0, 15)), nullptr);
    EXPECT_EQ(ValueBufferFromReference(ValueBufferReference(16, 15) + 1), nullptr);
    EXPECT_EQ(ValueBufferFromReference(0xFFFFFFFFu), nullptr);
}

}  // namespace

// --- what the loader tells a tool that explains a configuration ---

TEST(ParseControlValue, NotesSayWhatWasWrittenBeforeARuleChangedIt) {
    struct Case {
        const char* value;
        int control;
        uint32_t offsetRead;
        int32_t sizeRead, fieldsGiven, rangeEndsMoved;
    } const cases[] = {
        {"0BC0,-2,0,-16384,16383", kControlX, 0x0BC0, -2, 5, 0},
        {"1FFFF,5", kControlX, 0x1FFFF, 5, 2, 1},
        {"0BC2,200,7", kControlX, 0x0BC2, 200, 3, 1},
        {"0BC2,4,,100", kControlX, 0x0BC2, 4, 4, 0},
        {"0BC2,2,0,5,5", kControlX, 0x0BC2, 2, 5, 1},
        {"0BC2", kControlBtns2, 0x0BC2, 0, 1, 1},
        {"0x0BC2,2", kControlX, 0, 0, 1, 0},        // skipped before the size was read
        {"0BC2,256,1,2,3", kControlX, 0x0BC2, 256, 2, 0},  // skipped at the size
    };
    for (const Case& c : cases) {
        MappingEntry e = {};
        ParseNotes notes;
        memset(&notes, 0xA5, sizeof notes);  // every field must be written, whatever the outcome
        ParseControlValue(c.value, c.control, &e, &notes);
        SCOPED_TRACE(std::string("value \"") + c.value + "\"");
        EXPECT_EQ(notes.offsetRead, c.offsetRead);
        EXPECT_EQ(notes.sizeRead, c.sizeRead);
        EXPECT_EQ(notes.fieldsGiven, c.fieldsGiven);
        EXPECT_EQ(notes.rangeEndsMoved, c.rangeEndsMoved);
    }
}

static std::vector<KeyReading> Seen;
static std::vector<std::string> SeenTexts;
static void Watch(const KeyReading* reading) {
    Seen.push_back(*reading);
    SeenTexts.push_back(reading->text);
}

// A watcher sees every one of the 17 reads of each section, in the loader's order, with the very
// outcome and entry the load stored; the program's load, unwatched, is unchanged.
TEST_F(Loader, WatcherSeesEveryReadWithItsOutcome) {
    Write("[Joystick2]\nPOVswitch=yes\nX=0BC0,-2,0,-16384,16383\nZ=0x0BB2,2\nBtns2=3304\n");
    WatchKeyReading = Watch;
    LoadConfiguration();
    WatchKeyReading = nullptr;
    ASSERT_EQ(Seen.size(), 16u * 17u);
    const KeyReading* section = &Seen[17];  // device 2
    EXPECT_EQ(section[0].device, 2);
    EXPECT_EQ(section[0].control, kPovSwitchKey);
    EXPECT_EQ(SeenTexts[17], "yes");
    EXPECT_EQ(section[1].control, kControlX);
    EXPECT_EQ(section[1].outcome, kKeyAccepted);
    EXPECT_EQ(section[1].entry, &MappingTable[2][kControlX]);
    EXPECT_EQ(section[1 + kControlZ].outcome, kSkippedOffsetZero);
    EXPECT_EQ(section[1 + kControlR].length, 0u);
    EXPECT_EQ(section[1 + kControlBtns2].outcome, kKeyAccepted);
    EXPECT_EQ(SeenTexts[17 + 1 + kControlBtns2], "3304");
    EXPECT_EQ(ConfiguredMask, 0x0002);
    EXPECT_EQ(PovSwitchMask, 0x0002);
}

// The reading half alone rebuilds the table without touching the file's attributes.
TEST_F(Loader, ReadMappingFileLeavesTheAttributes) {
    Write("[Joystick1]\nX=0BC0,2\n");
    memcpy(IniPath, base_.c_str(), base_.size());
    memcpy(IniPath + base_.size(), ".ini", 5);
    fake::ClearCalls();
    ReadMappingFile();
    EXPECT_EQ(fake::CountCalls("SetFileAttributesA"), 0);
    EXPECT_EQ(MappingTable[1][kControlX].sourceOffset, 0x0BC0);
    EXPECT_EQ(ConfiguredMask, 0x0001);
    EXPECT_EQ(FirstLoadFlag, 1);  // a load proper is still to come
}
