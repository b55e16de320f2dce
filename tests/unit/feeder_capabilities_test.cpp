// What the driver says beyond feeding: a device's axes, buttons and hats against what its keys
// feed (the comparison, then when the program says it), who holds a device another feeder has,
// and a library of another version than the driver. The driver's answers come from the fake's
// table, which answers by HID usage as the driver's documentation describes.
#include <string>
#include <vector>

#include "fake_faults.h"
#include "fake_process.h"
#include "feeder/capabilities.h"
#include "feeder_support.h"
#include "forked_run.h"
#include "log/log_line.h"

using namespace feedertest;

namespace {

// The HID usage of each axis key, as the driver's documentation gives them; written here again so
// the program's own table is checked, not repeated.
struct AxisUsage {
    // The key's name as the expected lines print it, e.g. "R" in "lacks axis R (Z rotation)".
    const char* key;
    int control;
    // The axis's HID usage, one of 0x30 to 0x37; the fake's axis byte holds usage 0x30 in bit 0
    // through usage 0x37 in bit 7.
    uint32_t usage;
};
// Listed in key order X Y Z R U V S T, which is also the order the "it has" lists and the lacking
// lines follow, while the usages run out of that order: R is 0x35 but U and V are 0x33 and 0x34.
const AxisUsage kAxisUsage[8] = {
    {"X", kControlX, 0x30}, {"Y", kControlY, 0x31}, {"Z", kControlZ, 0x32}, {"R", kControlR, 0x35},
    {"U", kControlU, 0x33}, {"V", kControlV, 0x34}, {"S", kControlS, 0x36}, {"T", kControlT, 0x37},
};

// The bit of the fake's axis byte for one usage, meant for 0x30 to 0x37: 0x35 gives 1 << 5 = 0x20,
// and ~UsageBit(0x35) = 0xDF is a device with every axis but R.
uint8_t UsageBit(uint32_t usage) { return (uint8_t)(1u << (usage - 0x30)); }

// The device the comparison tests map and compare; it appears as "vJoy device 3" in their expected
// lines.
const int kDevice = 3;

// The lines the comparison makes for kDevice, as the program would log them.
std::vector<std::string> CompareLines() {
    // Reads the device's axes, buttons and hats through whichever driver table is in use, so a
    // table with null entries set by UseDriverTable changes what is read.
    JoystickCapabilities capabilities;
    ReadDeviceCapabilities(DriverInUse(), kDevice, &capabilities);
    // One slot per control, so there is room even if every control the device is fed differs from
    // what it has; count says how many slots were filled.
    CapabilityMismatch mismatches[kControlCount];
    int count = CompareDeviceCapabilities(kDevice, &capabilities, mismatches);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        // Each mismatch becomes one line of at most kLogTextSize bytes, in the order the
        // comparison returned them.
        char line[kLogTextSize];
        FormatCapabilityMismatch(line, sizeof line, kDevice, &capabilities, &mismatches[i]);
        lines.push_back(line);
    }
    return lines;
}

void ClearDevice() {
    // Zeroing the row drops every key an earlier case mapped, so each case is compared only
    // against the keys it sets itself.
    memset(MappingTable[kDevice], 0, sizeof MappingTable[kDevice]);
    PovSwitchMask = 0;
}

// --- the comparison ---

TEST(CompareDeviceCapabilities, EachAxisByItsUsage) {
    struct Case {
        uint8_t usageBits;  // the axes the device has
        std::vector<std::string> lines;
    };
    // 0xFF has all eight axes and gives no line; each single cleared bit gives one line naming the
    // rest; X and Y alone give six lines, Z to T in key order; 0 gives eight lines ending "it has
    // none".
    const Case cases[] = {
        {0xFF, {}},
        {(uint8_t)~UsageBit(0x30), {"vJoy device 3 lacks axis X; it has Y Z R U V S T"}},
        {(uint8_t)~UsageBit(0x31), {"vJoy device 3 lacks axis Y; it has X Z R U V S T"}},
        {(uint8_t)~UsageBit(0x32), {"vJoy device 3 lacks axis Z; it has X Y R U V S T"}},
        {(uint8_t)~UsageBit(0x35), {"vJoy device 3 lacks axis R (Z rotation); it has X Y Z U V S T"}},
        {(uint8_t)~UsageBit(0x33), {"vJoy device 3 lacks axis U (X rotation); it has X Y Z R V S T"}},
        {(uint8_t)~UsageBit(0x34), {"vJoy device 3 lacks axis V (Y rotation); it has X Y Z R U S T"}},
        {(uint8_t)~UsageBit(0x36), {"vJoy device 3 lacks axis S (slider); it has X Y Z R U V T"}},
        {(uint8_t)~UsageBit(0x37), {"vJoy device 3 lacks axis T (dial); it has X Y Z R U V S"}},
        {(uint8_t)(UsageBit(0x30) | UsageBit(0x31)),
         {"vJoy device 3 lacks axis Z; it has X Y", "vJoy device 3 lacks axis R (Z rotation); it has X Y",
          "vJoy device 3 lacks axis U (X rotation); it has X Y", "vJoy device 3 lacks axis V (Y rotation); it has X Y",
          "vJoy device 3 lacks axis S (slider); it has X Y", "vJoy device 3 lacks axis T (dial); it has X Y"}},
        {0,
         {"vJoy device 3 lacks axis X; it has none", "vJoy device 3 lacks axis Y; it has none",
          "vJoy device 3 lacks axis Z; it has none", "vJoy device 3 lacks axis R (Z rotation); it has none",
          "vJoy device 3 lacks axis U (X rotation); it has none", "vJoy device 3 lacks axis V (Y rotation); it has none",
          "vJoy device 3 lacks axis S (slider); it has none", "vJoy device 3 lacks axis T (dial); it has none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("usage bits " + Hex(c.usageBits));
        ClearDevice();
        // All eight keys are mapped, so every axis is fed and any usage bit the device lacks must
        // produce its own line.
        for (const AxisUsage& a : kAxisUsage) SetEntry(kDevice, a.control, 0x0BC0, 2, 0, 0, 100);
        // The fake answers the driver's axis inquiry from these bits by usage, not by key order.
        fake::SetDeviceAxes(kDevice, c.usageBits);
        EXPECT_EQ(CompareLines(), c.lines);
    }
}

TEST(CompareDeviceCapabilities, OnlyTheAxisKeysInUse) {
    // Each key alone, on a device that lacks every axis but its own: nothing. Then each key on a
    // device that has every axis but its own: its line.
    for (const AxisUsage& a : kAxisUsage) {
        SCOPED_TRACE(a.key);
        ClearDevice();
        // A size, offset and range unlike those in the test above, so what is checked is that a
        // key in use is compared whatever its size or range.
        SetEntry(kDevice, a.control, 0x0BC0, -4, 0, -5, 5);
        // The device has only this key's axis, so although it lacks seven axes none of them is fed
        // and no line is due.
        fake::SetDeviceAxes(kDevice, UsageBit(a.usage));
        EXPECT_EQ(CompareLines(), std::vector<std::string>{});
        // Now the device has every axis but this key's, so exactly one line is due, and only its
        // opening is checked.
        fake::SetDeviceAxes(kDevice, (uint8_t)~UsageBit(a.usage));
        std::vector<std::string> lines = CompareLines();
        ASSERT_EQ(lines.size(), 1u);
        // X, Y and Z come before R in the control numbering, so only R, U, V, S and T carry a
        // parenthesised name before the semicolon.
        std::string start = std::string("vJoy device 3 lacks axis ") + a.key + (a.control > kControlZ ? " (" : ";");
        EXPECT_EQ(lines[0].substr(0, start.size()), start);
    }
}

TEST(CompareDeviceCapabilities, ButtonGroupsByTheBitsTheyCanSet) {
    struct Case {
        int group;           // 0..3: Btns1..Btns4
        uint16_t offset;     // 0: an offset that wrapped to 0 (10000), never read
        int8_t size;         // 0: a bare offset
        int32_t buttons;     // what the device says
        const char* line;    // null: none
    };
    // A group's size in bytes sets how many buttons it feeds from its first one: 4 bytes feed 32
    // (Btns1 1 to 32), 1 feeds 8, -2 feeds 16 by its magnitude, 3 feeds 24. Btns2 starts at 33, so
    // a device with 32 buttons lacks all of it and one with 33 lacks 34 to 64. Btns3 at 2 bytes
    // feeds 65 to 80. A button count above 128 is treated as 128, and a negative count is not
    // compared.
    const Case cases[] = {
        {0, 0x3300, 4, 0, "vJoy device 3 lacks all buttons Btns1 feeds (1 to 32); it has 0 buttons"},
        {0, 0x3300, 4, 1, "vJoy device 3 lacks buttons 2 to 32 of those Btns1 feeds (1 to 32); it has 1 button"},
        {0, 0x3300, 4, 31, "vJoy device 3 lacks button 32 of those Btns1 feeds (1 to 32); it has 31 buttons"},
        {0, 0x3300, 4, 32, nullptr},
        {0, 0x3300, 4, 33, nullptr},
        {0, 0x3300, 4, 128, nullptr},
        {0, 0x3300, 1, 8, nullptr},
        {0, 0x3300, 1, 7, "vJoy device 3 lacks button 8 of those Btns1 feeds (1 to 8); it has 7 buttons"},
        {0, 0x3300, -2, 16, nullptr},
        {0, 0x3300, -2, 15, "vJoy device 3 lacks button 16 of those Btns1 feeds (1 to 16); it has 15 buttons"},
        {0, 0x3300, 3, 0, "vJoy device 3 lacks all buttons Btns1 feeds (1 to 24); it has 0 buttons"},
        {1, 0x3304, 4, 0, "vJoy device 3 lacks all buttons Btns2 feeds (33 to 64); it has 0 buttons"},
        {1, 0x3304, 4, 31, "vJoy device 3 lacks all buttons Btns2 feeds (33 to 64); it has 31 buttons"},
        {1, 0x3304, 4, 32, "vJoy device 3 lacks all buttons Btns2 feeds (33 to 64); it has 32 buttons"},
        {1, 0x3304, 4, 33, "vJoy device 3 lacks buttons 34 to 64 of those Btns2 feeds (33 to 64); it has 33 buttons"},
        {1, 0x3304, 4, 64, nullptr},
        {1, 0x3304, 4, 128, nullptr},
        {1, 0x3304, 1, 32, "vJoy device 3 lacks all buttons Btns2 feeds (33 to 40); it has 32 buttons"},
        {1, 0x3304, 1, 33, "vJoy device 3 lacks buttons 34 to 40 of those Btns2 feeds (33 to 40); it has 33 buttons"},
        {1, 0x3304, 1, 39, "vJoy device 3 lacks button 40 of those Btns2 feeds (33 to 40); it has 39 buttons"},
        {1, 0x3304, 1, 40, nullptr},
        {1, 0x3304, 0, 0, nullptr},  // a bare offset reads nothing: no bit ever set
        {1, 0, 4, 0, nullptr},       // nor does an offset that wrapped to 0
        {2, 0x3308, 4, 64, "vJoy device 3 lacks all buttons Btns3 feeds (65 to 96); it has 64 buttons"},
        {2, 0x3308, 2, 72, "vJoy device 3 lacks buttons 73 to 80 of those Btns3 feeds (65 to 80); it has 72 buttons"},
        {3, 0x330C, 4, 96, "vJoy device 3 lacks all buttons Btns4 feeds (97 to 128); it has 96 buttons"},
        {3, 0x330C, 4, 127, "vJoy device 3 lacks button 128 of those Btns4 feeds (97 to 128); it has 127 buttons"},
        {3, 0x330C, 4, 128, nullptr},
        {3, 0x330C, 4, 200, nullptr},  // more than a report carries: all 128
        {0, 0x3300, 4, -1, nullptr},   // the driver cannot tell: not compared
        {3, 0x330C, 4, -5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Btns" + std::to_string(c.group + 1) + " offset " + Hex(c.offset) + " size " +
                     std::to_string(c.size) + ", " + std::to_string(c.buttons) + " buttons");
        ClearDevice();
        // The group's control is found by adding its index to kControlBtns1, so the four groups
        // must be consecutive controls.
        SetEntry(kDevice, kControlBtns1 + c.group, c.offset, c.size, 0, 0, 1);
        fake::SetDeviceButtons(kDevice, c.buttons);
        std::vector<std::string> expected;
        // A null line means the case expects the comparison to say nothing at all.
        if (c.line) expected.push_back(c.line);
        EXPECT_EQ(CompareLines(), expected);
    }
}

TEST(CompareDeviceCapabilities, HatsByKindAndCount) {
    struct Case {
        bool fourWay;
        uint8_t keys;  // bit k: POVk+1 in use
        int32_t continuous, fourWayHats;
        std::vector<std::string> lines;
    };
    // Continuous keys are compared with the continuous count and 4-way keys with the 4-way count.
    // With keys 0x4 only POV3 is in use, so two continuous hats lack hat 3 alone. When the other
    // kind has hats, the line adds where they come from. A count of 9 is treated as four, and -1
    // is not compared.
    const Case cases[] = {
        {false, 0xF, 4, 0, {}},
        {false, 0xF, 2, 0,
         {"vJoy device 3 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats",
          "vJoy device 3 lacks continuous hat 4, which POV4 feeds; it has 2 continuous hats"}},
        {false, 0x4, 2, 0, {"vJoy device 3 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats"}},
        {false, 0x3, 2, 0, {}},
        {false, 0x2, 1, 0, {"vJoy device 3 lacks continuous hat 2, which POV2 feeds; it has 1 continuous hat"}},
        {false, 0x1, 0, 4,
         {"vJoy device 3 lacks continuous hat 1, which POV1 feeds; it has 0 continuous hats but 4 4-way hats "
          "(POVswitch=Yes feeds them)"}},
        {false, 0x8, 3, 1,
         {"vJoy device 3 lacks continuous hat 4, which POV4 feeds; it has 3 continuous hats but 1 4-way hat "
          "(POVswitch=Yes feeds them)"}},
        {true, 0xF, 4, 4, {}},
        {true, 0xF, 0, 4, {}},
        {true, 0x3, 4, 1,
         {"vJoy device 3 lacks 4-way hat 2, which POV2 feeds; it has 1 4-way hat but 4 continuous hats "
          "(fed without POVswitch=Yes)"}},
        {true, 0x9, 0, 3, {"vJoy device 3 lacks 4-way hat 4, which POV4 feeds; it has 3 4-way hats"}},
        {true, 0x1, 0, 0, {"vJoy device 3 lacks 4-way hat 1, which POV1 feeds; it has 0 4-way hats"}},
        {false, 0xF, 9, 0, {}},  // more than a report carries: four
        {false, 0xF, -1, 4, {}},  // the driver cannot tell: not compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fourWay ? "4-way" : "continuous") + " keys " + Hex(c.keys) + ", device " +
                     std::to_string(c.continuous) + " continuous " + std::to_string(c.fourWayHats) + " 4-way");
        ClearDevice();
        // A bare offset is a hat in use: it feeds North (0) from the first read on.
        for (int k = 0; k < 4; ++k) {
            // POV1 is given size 0 and the others size 1, so both a bare offset and a sized one
            // count as a hat in use.
            if ((c.keys >> k) & 1) SetEntry(kDevice, kControlPov1 + k, (uint16_t)(0x0BE0 + k), k == 0 ? 0 : 1, 0, 0, 1);
        }
        // Device 3's bit is 1 << 2 = 0x4, which makes this device's POV keys feed 4-way hats.
        if (c.fourWay) PovSwitchMask = 1u << (kDevice - 1);
        fake::SetDeviceHats(kDevice, c.continuous, c.fourWayHats);
        EXPECT_EQ(CompareLines(), c.lines);
    }
}

// A library without one inquiry leaves out what needs it, and only that.
TEST(CompareDeviceCapabilities, ALibraryWithoutAnInquiryLeavesOutItsPart) {
    struct Case {
        const char* missing;
        std::vector<std::string> lines;
    };
    // With Z, Btns2 and POV2 fed to a device of X and Y, 32 buttons and 1 continuous and 4 4-way
    // hats, all three kinds give a line.
    const std::string axis = "vJoy device 3 lacks axis Z; it has X Y";
    const std::string buttons = "vJoy device 3 lacks all buttons Btns2 feeds (33 to 64); it has 32 buttons";
    const std::string hat = "vJoy device 3 lacks continuous hat 2, which POV2 feeds; it has 1 continuous hat";
    // This tail depends on the 4-way count, so without GetVJDDiscPovNumber the hat line stays but
    // loses it, while without GetVJDContPovNumber the hat line goes entirely.
    const std::string other = " but 4 4-way hats (POVswitch=Yes feeds them)";
    const Case cases[] = {
        {nullptr, {axis, buttons, hat + other}},
        {"GetVJDAxisExist", {buttons, hat + other}},
        {"GetVJDButtonNumber", {axis, hat + other}},
        {"GetVJDContPovNumber", {axis, buttons}},
        {"GetVJDDiscPovNumber", {axis, buttons, hat}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "none missing");
        // A copy, so nulling entries here leaves the fake's own table whole for the other cases
        // and tests.
        DriverTable table = *fake::DriverFunctions();
        if (c.missing) {
            std::string m = c.missing;
            if (m == "GetVJDAxisExist") table.GetVJDAxisExist = nullptr;
            if (m == "GetVJDButtonNumber") table.GetVJDButtonNumber = nullptr;
            if (m == "GetVJDContPovNumber") table.GetVJDContPovNumber = nullptr;
            if (m == "GetVJDDiscPovNumber") table.GetVJDDiscPovNumber = nullptr;
        }
        UseDriverTable(&table);
        ClearDevice();
        SetEntry(kDevice, kControlZ, 0x0BC0, 2, 0, 0, 100);
        SetEntry(kDevice, kControlBtns2, 0x3304, 4);
        SetEntry(kDevice, kControlPov2, 0x0BE0, 4);
        fake::SetDeviceAxes(kDevice, UsageBit(0x30) | UsageBit(0x31));
        fake::SetDeviceButtons(kDevice, 32);
        fake::SetDeviceHats(kDevice, 1, 4);
        // With an entry missing, its count must not move; with none missing, the count of
        // vJoyEnabled must not move, since the comparison has no reason to ask whether the driver
        // is enabled.
        int callsBefore = fake::DriverCallCount(c.missing ? c.missing : "vJoyEnabled");
        EXPECT_EQ(CompareLines(), c.lines);
        EXPECT_EQ(fake::DriverCallCount(c.missing ? c.missing : "vJoyEnabled"), callsBefore) << "a null entry is never called";
    }
    // Put back after the loop; a failed EXPECT does not leave the test, so this still runs.
    UseDriverTable(fake::DriverFunctions());
}

// --- binding: the optional functions ---

TEST(BindDriverLibrary, AnOptionalFunctionMissingLeavesItsEntryNullAndBindsTheRest) {
    UseTestLog();
    // Each optional function in turn is the only one made missing from the fake's library.
    for (int missing = 0; missing < kDriverFunctionCount; ++missing) {
        if (DriverFunctionNeeds[missing] != kDriverOptional) continue;
        SCOPED_TRACE(DriverFunctionNames[missing]);
        // The fake's missing flags persist between iterations, so every name is made present again
        // before one is removed.
        for (const char* name : DriverFunctionNames) fake::SetDriverFunctionMissing(name, false);
        fake::SetDriverFunctionMissing(DriverFunctionNames[missing]);
        // Zeroed first, so an entry left null can only mean the binding found nothing for it.
        DriverTable table = {};
        // A missing optional function still lets the binding succeed and sets no load error.
        EXPECT_EQ(BindDriverLibrary(&table), 1);
        EXPECT_EQ(DriverLoadError, 0u);
// DRIVER_FUNCTIONS expands this once per function in the same order as DriverFunctionNames, which
// the index comparison below relies on.
#define ENTRY_IS_NULL(name, ...) table.name == nullptr,
        const bool isNull[kDriverFunctionCount] = {DRIVER_FUNCTIONS(ENTRY_IS_NULL)};
#undef ENTRY_IS_NULL
        for (int i = 0; i < kDriverFunctionCount; ++i) EXPECT_EQ(isNull[i], i == missing) << DriverFunctionNames[i];
    }
    // None of the bindings above may have created the test log.
    EXPECT_FALSE(fake::FileExists(fake::TempPath("feeder.log"))) << "a binding logs nothing";
}

TEST(BindDriverLibrary, TheSixRequiredAndOnlyThem) {
    // Sorted by need, keeping the order DriverFunctionNames gives them, so both the split and that
    // order are checked.
    std::vector<std::string> required, optional;
    for (int i = 0; i < kDriverFunctionCount; ++i) {
        (DriverFunctionNeeds[i] == kDriverRequired ? required : optional).push_back(DriverFunctionNames[i]);
    }
    EXPECT_EQ(required, (std::vector<std::string>{"vJoyEnabled", "GetVJDStatus", "AcquireVJD", "RelinquishVJD",
                                                  "ResetVJD", "UpdateVJD"}));
    EXPECT_EQ(optional, (std::vector<std::string>{"GetVJDAxisExist", "GetVJDButtonNumber", "GetVJDDiscPovNumber",
                                                  "GetVJDContPovNumber", "GetOwnerPid", "DriverMatch"}));
    EXPECT_EQ((int)kRequiredDriverFunctionCount, 6);
    // The table used when there is no driver has every optional entry null, so every inquiry is
    // skipped for it.
    EXPECT_TRUE(AbsentDriver.GetVJDAxisExist == nullptr && AbsentDriver.GetVJDButtonNumber == nullptr &&
                AbsentDriver.GetVJDDiscPovNumber == nullptr && AbsentDriver.GetVJDContPovNumber == nullptr &&
                AbsentDriver.GetOwnerPid == nullptr && AbsentDriver.DriverMatch == nullptr)
        << "the driver that is not there is asked nothing";
}

// --- when the program says it ---

void RunPasses(int passes) {
    // The fake clock moves by 50 after each pass, so timed behaviour in the program sees passes
    // apart.
    for (int i = 0; i < passes; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
}

// The log's lines other than the change lines and batch ends, since |from|.
std::string MessagesSince(size_t* from) {
    // Reads the whole log each time and walks it from |from|, one line at a time, newline
    // included.
    std::string log = LoggedText();
    std::string text;
    for (size_t at = *from; at < log.size();) {
        size_t end = log.find('\n', at);
        // A last line without a newline is taken to the end of the log.
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(at, end - at);
        // rfind with position 0 only matches at the start, so this drops lines that begin "Joy "
        // and lines that are only a newline.
        if (line != "\n" && line.rfind("Joy ", 0) != 0) text += line;
        at = end;
    }
    *from = log.size();
    return text;
}

void Configure(const char* ini) {
    // Writes the mapping file and reads it at once, as a reload would.
    fake::WriteTextFile(IniPath, ini);
    ReadMappingFile();
}

TEST(CapabilityCheck, SaidWhenTakenAndWhenAReloadChangesWhatTheDeviceIsFed) {
    UseTestLog();
    fake::SetDeviceAxes(1, UsageBit(0x30) | UsageBit(0x31));  // X and Y
    fake::SetDeviceButtons(1, 16);
    const char* kZ = "vJoy device 1 lacks axis Z; it has X Y\r\n";
    const char* kT = "vJoy device 1 lacks axis T (dial); it has X Y\r\n";
    const char* kButtons = "vJoy device 1 lacks buttons 17 to 32 of those Btns1 feeds (1 to 32); it has 16 buttons\r\n";
    struct Step {
        const char* what;
        const char* ini;     // null: no reload
        int32_t status;      // set before the passes; -1: left as it is
        int passes;
        std::string lines;   // the messages these passes log
        int checks;          // how often the device has been asked for its buttons so far
    };
    const Step steps[] = {
        {"taken", "[Joystick1]\nX=0BC0,2\nZ=0BC2,2\nBtns1=3300,4\n", -1, 1, std::string("vJoy device 1 is free\r\n") + kZ + kButtons, 1},
        {"held", nullptr, -1, 5, "", 1},
        {"reloaded as it was", "[Joystick1]\nX=0BC0,2\nZ=0BC2,2\nBtns1=3300,4\n", -1, 2, "", 1},
        {"a range and an initial value changed", "[Joystick1]\nX=0BC0,2,5,0,99\nZ=0BC2,2\nBtns1=3300,4,x7\n", -1, 2, "", 1},
        {"T added", "[Joystick1]\nX=0BC0,2\nZ=0BC2,2\nT=0BC4,1\nBtns1=3300,4\n", -1, 3, std::string(kZ) + kT + kButtons, 2},
        {"Btns1 to two bytes", "[Joystick1]\nX=0BC0,2\nZ=0BC2,2\nT=0BC4,1\nBtns1=3300,2\n", -1, 1, std::string(kZ) + kT, 3},
        {"lost to another feeder", nullptr, 2, 2,
         "vJoy device 1 is already owned by another feeder\nCannot continue\r\n"
         "vJoy device 1 is already owned by another feeder\nCannot continue\r\n", 3},
        {"free again and taken", nullptr, 1, 3, std::string("vJoy device 1 is free\r\n") + kZ + kT, 4},
        {"Z and T taken out", "[Joystick1]\nX=0BC0,2\nBtns1=3300,2\n", -1, 2, "", 5},
    };
    size_t from = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.ini) Configure(step.ini);
        if (step.status >= 0) fake::SetDeviceStatus(1, step.status);
        RunPasses(step.passes);
        EXPECT_EQ(MessagesSince(&from), step.lines);
        EXPECT_EQ(fake::DriverCallCount("GetVJDButtonNumber"), step.checks);
        EXPECT_EQ(fake::DriverCallCount("GetVJDAxisExist"), 8 * step.checks);
    }
    // A driver switched off and on again: the device is taken anew and checked.
    fake::SetDriverEnabled(FALSE);
    // While the driver is off the new mapping is read, but no device is taken or checked.
    Configure("[Joystick1]\nZ=0BC2,2\n");
    RunPasses(2);
    EXPECT_EQ(fake::DriverCallCount("GetVJDButtonNumber"), 5) << "nothing asked of a driver that is off";
    fake::SetDriverEnabled(TRUE);
    RunPasses(2);
    // The failure line comes from the passes while the driver was off; the retake then checks the
    // Z-only mapping.
    EXPECT_EQ(MessagesSince(&from),
              std::string("Function vJoyEnabled Failed - make sure that vJoy is installed and enabled\r\n") + kZ);
    EXPECT_EQ(fake::DriverCallCount("GetVJDButtonNumber"), 6);
}

TEST(CapabilityCheck, EveryHeldDeviceOnItsOwn) {
    UseTestLog();
    // Device 9 is set to 4-way hats and given a POV1 key, but it is held elsewhere throughout, so
    // it is never compared.
    Configure("[Joystick2]\nR=0BC0,2\n[Joystick5]\nR=0BC0,2\nPOV2=0BE0,4\n[Joystick9]\nPOVswitch=Yes\nPOV1=0BE1,1\n");
    fake::SetDeviceAxes(2, (uint8_t)~UsageBit(0x35));
    // Device 5 lacks only U but is fed R, so its axes give no line; its one continuous hat against
    // POV2 does.
    fake::SetDeviceAxes(5, (uint8_t)~UsageBit(0x33));  // lacks U, has R: nothing to say
    fake::SetDeviceHats(5, 1, 0);
    fake::SetDeviceHats(9, 4, 0);
    fake::SetDeviceStatus(9, 2);
    RunPasses(3);
    size_t from = 0;
    EXPECT_EQ(MessagesSince(&from),
              "vJoy device 2 is free\r\nvJoy device 2 lacks axis R (Z rotation); it has X Y Z U V S T\r\n"
              "vJoy device 5 is free\r\nvJoy device 5 lacks continuous hat 2, which POV2 feeds; it has 1 continuous hat\r\n"
              "vJoy device 9 is already owned by another feeder\nCannot continue\r\n"
              "vJoy device 9 is already owned by another feeder\nCannot continue\r\n"
              "vJoy device 9 is already owned by another feeder\nCannot continue\r\n")
        << "device 9, never held, is not asked";
    // Asked once for device 2 and once for device 5; device 9 is never asked.
    EXPECT_EQ(fake::DriverCallCount("GetVJDContPovNumber"), 2);
}

// --- the owner ---

const char kOwned[] = "vJoy device 3 is already owned by another feeder\nCannot continue\r\n";

TEST(DeviceOwner, SaidWhenFirstSeenAndWhenItChanges) {
    UseTestLog();
    fake::SetProcess(4242, "C:\\Games\\Other Feeder\\OtherFeeder.exe");
    fake::SetProcess(5151, "C:\\Tools\\pad.exe");
    SetEntry(3, kControlX, 0x0BC0, 2, 0, 0, 100);
    const std::string k4242 = "vJoy device 3 is held by process 4242 (OtherFeeder.exe)\r\n";
    const std::string k5151 = "vJoy device 3 is held by process 5151 (pad.exe)\r\n";
    struct Step {
        int32_t status;
        int32_t owner;
        std::string lines;
    };
    // The owner line comes when an owner is first seen and when its pid changes. An unknown owner
    // (-1) leaves the last one remembered, so 5151 after it is silent and 4242 is news. Freeing
    // and retaking forgets it, so 4242 is news again. Pid 0 gives no line.
    const Step steps[] = {
        {2, 4242, kOwned + k4242},
        {2, 4242, kOwned},
        {2, 4242, kOwned},
        {2, 5151, kOwned + k5151},
        {2, -1, kOwned},         // the driver cannot tell this time
        {2, 5151, kOwned},       // the owner said last
        {2, 4242, kOwned + k4242},
        {1, 4242, "vJoy device 3 is free\r\n"},
        {-1, 4242, ""},          // held
        {2, 4242, kOwned + k4242},  // taken away again: news again
        {2, 0, kOwned},          // no program's process
    };
    size_t from = 0;
    int opened = 0;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        if (step.status >= 0) fake::SetDeviceStatus(3, step.status);
        // The owner is set on every step, even when the device is free or held, where it is not
        // asked for.
        fake::SetDeviceOwner(3, step.owner);
        RunPasses(1);
        EXPECT_EQ(MessagesSince(&from), step.lines);
        // Each owner line is expected to need one OpenProcess, and no other step to open one.
        if (step.lines.find("held by") != std::string::npos) ++opened;
        EXPECT_EQ(fake::CountCalls("OpenProcess"), opened) << "the process is opened only for a line";
    }
    // Status 2 on steps 1 to 7, 10 and 11 makes nine passes that find the device owned.
    EXPECT_EQ(fake::DriverCallCount("GetOwnerPid"), 9) << "asked at every pass that found the device owned";
}

TEST(DeviceOwner, ThePathsFileNameOrWhyItCannotBeHad) {
    UseTestLog();
    struct Case {
        int32_t pid;
        const char* path;  // null: no such process
        const char* line;  // null: none
    };
    // A path well over a thousand characters, so reading the name fails with the
    // insufficient-buffer error, 122.
    const std::string longPath = "C:\\" + std::string(1100, 'a') + "\\feeder.exe";
    const Case cases[] = {
        {4242, "C:\\Games\\Other Feeder\\OtherFeeder.exe", "vJoy device 1 is held by process 4242 (OtherFeeder.exe)"},
        {77, nullptr, "vJoy device 2 is held by process 77 (its program's name cannot be read: error 87)"},
        {5151, "C:\\Tools\\pad.exe", "vJoy device 3 is held by process 5151 (its program's name cannot be read: error 5)"},
        {6000, longPath.c_str(), "vJoy device 4 is held by process 6000 (its program's name cannot be read: error 122)"},
        {6001, "feeder.exe", "vJoy device 5 is held by process 6001 (feeder.exe)"},
        {2147483647, "\\\\?\\D:\\x\\y.exe", "vJoy device 6 is held by process 2147483647 (y.exe)"},
        {-3, nullptr, nullptr},
    };
    std::string expected;
    int device = 0;
    for (const Case& c : cases) {
        ++device;
        SetEntry(device, kControlX, 0x0BC0, 2, 0, 0, 100);
        fake::SetDeviceStatus(device, 2);
        fake::SetDeviceOwner(device, c.pid);
        if (c.path) fake::SetProcess((uint32_t)c.pid, c.path);
        expected += "vJoy device " + std::to_string(device) + " is already owned by another feeder\nCannot continue\r\n";
        if (c.line) expected += std::string(c.line) + "\r\n";
    }
    // Makes the OpenProcess call for device 3 fail with access denied, which appears as error 5 in
    // that device's line.
    fake::FailCall("OpenProcess", ERROR_ACCESS_DENIED, 3);  // device 3's: a process of a higher level
    RunPasses(1);
    size_t from = 0;
    EXPECT_EQ(MessagesSince(&from), expected);
    // The first open asks only for limited query access, 0x1000.
    EXPECT_EQ(fake::CallsStartingWith("OpenProcess(")[0], "OpenProcess(0x1000,4242)") << "limited information only";
    // Every handle the owner lookups opened has been closed again.
    EXPECT_EQ(fake::OpenProcessHandles(), 0);
}

// The line is made of the device's lead and the owner's words, which the checker uses alone; cut
// to any buffer it reads as the whole line cut there, and counts the whole line, as one snprintf.
TEST(DeviceOwner, TheLineCutToAnyBufferIsTheWholeLineCut) {
    // "vJoy device 12 is " is 18 characters, so the owner's words alone are the whole line without
    // those first 18.
    const std::string whole = "vJoy device 12 is held by process 4242 (OtherFeeder.exe)";
    char owner[64];
    EXPECT_EQ(FormatOwnerText(owner, sizeof owner, 4242, "OtherFeeder.exe", 0), (int)whole.size() - 18);
    EXPECT_EQ(std::string(owner), whole.substr(18));
    // Sizes around the lead's end (18, 19), the whole line's length and one past it, and one far
    // larger.
    for (size_t size : {(size_t)0, (size_t)1, (size_t)10, (size_t)18, (size_t)19, (size_t)40, whole.size(),
                        whole.size() + 1, (size_t)200}) {
        char line[200];
        memset(line, 'x', sizeof line);
        // Size 0 passes a null buffer; the length returned is still the whole line's, as snprintf
        // counts.
        int length = FormatDeviceOwnerText(size == 0 ? nullptr : line, size, 12, 4242, "OtherFeeder.exe", 0);
        EXPECT_EQ(length, (int)whole.size()) << "size " << size;
        if (size > 0) {
            // With a buffer of size n the text is the first n - 1 characters of the whole line,
            // ended by its null.
            EXPECT_EQ(std::string(line), whole.substr(0, size - 1)) << "size " << size;
        }
    }
}

TEST(DeviceOwner, ALibraryWithoutGetOwnerPidSaysWhatItSaidBefore) {
    UseTestLog();
    // Static, so the table the program is told to use outlives this test until it is replaced
    // below.
    static DriverTable table = *fake::DriverFunctions();
    table.GetOwnerPid = nullptr;
    UseDriverTable(&table);
    SetEntry(3, kControlX, 0x0BC0, 2, 0, 0, 100);
    fake::SetDeviceStatus(3, 2);
    fake::SetDeviceOwner(3, 4242);
    fake::SetProcess(4242, "C:\\OtherFeeder.exe");
    RunPasses(2);
    size_t from = 0;
    // Without the owner inquiry only the owned lines are logged, and no process is ever opened.
    EXPECT_EQ(MessagesSince(&from), std::string(kOwned) + kOwned);
    EXPECT_EQ(fake::CountCalls("OpenProcess"), 0);
    UseDriverTable(fake::DriverFunctions());
}

// --- the versions ---

struct VersionCase {
    // Names the case in test names and failure output.
    const char* name;
    WORD library, driver;
    // When false the library lacks DriverMatch, and no version line may appear even though the
    // versions differ.
    bool withMatch;    // the library has DriverMatch
    const char* line;  // null: none
};
// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }
// The line prints both versions as four hex digits, whether the library is older or newer, down to
// 0x0000 and up to 0xFFFF.
const VersionCase kVersionCases[] = {
    {"Same", 0x0219, 0x0219, true, nullptr},
    {"OlderLibrary", 0x0216, 0x0219, true,
     "vJoyInterface.dll is version 0x0216, the driver 0x0219: use the vJoyInterface.dll installed with the driver"},
    {"NewerLibrary", 0x0220, 0x0219, true,
     "vJoyInterface.dll is version 0x0220, the driver 0x0219: use the vJoyInterface.dll installed with the driver"},
    {"Extremes", 0x0000, 0xFFFF, true,
     "vJoyInterface.dll is version 0x0000, the driver 0xFFFF: use the vJoyInterface.dll installed with the driver"},
    {"NoDriverMatch", 0x0216, 0x0219, false, nullptr},
};

class DriverVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(DriverVersions, SaidOnceARunAtTheFirstPassThatFindsTheDriverEnabled) {
    const VersionCase& c = GetParam();
    UseTestLog();
    static DriverTable table = *fake::DriverFunctions();
    if (!c.withMatch) table.DriverMatch = nullptr;
    UseDriverTable(&table);
    fake::SetDriverVersions(c.library, c.driver);
    SetEntry(1, kControlX, 0x0BC0, 2, 0, 0, 100);
    SetEntry(2, kControlX, 0x0BC0, 2, 0, 0, 100);
    fake::SetDriverEnabled(FALSE);
    RunPasses(2);
    // The versions are not compared before the driver is first found enabled.
    EXPECT_EQ(fake::DriverCallCount("DriverMatch"), 0) << "not asked while the driver is off";
    fake::SetDriverEnabled(TRUE);
    RunPasses(4);
    // Four enabled passes, yet the versions are asked at most once.
    EXPECT_EQ(fake::DriverCallCount("DriverMatch"), c.withMatch ? 1 : 0);
    size_t from = 0;
    // The failure line from the off passes comes first, then any version line, then the devices
    // taken.
    std::string expected = "Function vJoyEnabled Failed - make sure that vJoy is installed and enabled\r\n";
    if (c.line) expected += std::string(c.line) + "\r\n";
    expected += "vJoy device 1 is free\r\nvJoy device 2 is free\r\n";
    EXPECT_EQ(MessagesSince(&from), expected);
    UseDriverTable(fake::DriverFunctions());
}

// Each instance is named after its case's name, e.g.
// Versions/DriverVersions.SaidOnce...FindsTheDriverEnabled/OlderLibrary.
INSTANTIATE_TEST_SUITE_P(Versions, DriverVersions, testing::ValuesIn(kVersionCases),
                         [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// --- a library of today's version: the log as it was ---

// One run of every finding's cause, through the binding as the program makes it; |optional| says
// whether the library has the six inquiries. Returns the log without its stamps.
std::string RunEveryCause(bool optional, bool causes) {
    UseDriverTable(nullptr);
    // With |optional| false every optional function is missing from the library, as in a library
    // that lacks all six inquiries.
    for (int i = 0; i < kDriverFunctionCount; ++i) {
        if (DriverFunctionNeeds[i] == kDriverOptional) fake::SetDriverFunctionMissing(DriverFunctionNames[i], !optional);
    }
    UseTestLog();
    Configure("[Joystick1]\nZ=0BC2,2\nBtns2=3304,4\nPOV3=0BE0,4\n[Joystick2]\nX=0BC0,2\n");
    // With |causes| set, device 1 has only X, 40 buttons and 2 continuous and 4 4-way hats, the
    // versions differ, and device 2 has an owner whose program can be named; each is a cause of
    // one finding.
    if (causes) {
        fake::SetDeviceAxes(1, UsageBit(0x30));
        fake::SetDeviceButtons(1, 40);
        fake::SetDeviceHats(1, 2, 4);
        fake::SetDriverVersions(0x0216, 0x0219);
        fake::SetProcess(4242, "C:\\OtherFeeder.exe");
        fake::SetDeviceOwner(2, 4242);
    }
    // Device 2 is owned in every run, so its owned lines appear whether or not causes are set.
    fake::SetDeviceStatus(2, 2);
    RunPasses(4);
    // Releasing the devices puts their release lines in the log too.
    RelinquishDevices();
    return LoggedText();
}

TEST(OlderLibrary, LogsTheSameBytesWhateverTheDeviceLacks) {
    fake::TempPath("");  // made here, so the children share it and it is removed once
    // Each run is in a forked child, so the program's state of one run cannot reach the next.
    auto run = [](bool optional, bool causes) {
        forkedtest::ForkedRun r =
            forkedtest::RunForked([&](forkedtest::Findings*) { return RunEveryCause(optional, causes); });
        EXPECT_TRUE(r.ended) << testing::PrintToString(r.problems);
        return r.text;
    };
    // A library without the inquiries must log the same bytes whether or not the device lacks
    // anything.
    std::string today = run(false, false);
    std::string older = run(false, true);
    std::string current = run(true, true);
    EXPECT_EQ(older, today);
    // The same run with a current library: the findings, and nothing else, come in.
    const std::string findings[] = {
        "vJoyInterface.dll is version 0x0216, the driver 0x0219: use the vJoyInterface.dll installed with the driver\r\n",
        "vJoy device 1 lacks axis Z; it has X\r\n",
        "vJoy device 1 lacks buttons 41 to 64 of those Btns2 feeds (33 to 64); it has 40 buttons\r\n",
        "vJoy device 1 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats but 4 4-way hats "
        "(POVswitch=Yes feeds them)\r\n",
        "vJoy device 2 is held by process 4242 (OtherFeeder.exe)\r\n",
    };
    // Cutting each finding once out of the current library's log must leave exactly the older
    // library's log.
    std::string stripped = current;
    for (const std::string& f : findings) {
        size_t at = stripped.find(f);
        EXPECT_NE(at, std::string::npos) << f << "not in:\n" << current;
        if (at != std::string::npos) stripped.erase(at, f.size());
    }
    EXPECT_EQ(stripped, today);
    // Guards against the runs agreeing only because they logged nearly nothing.
    EXPECT_GT(today.size(), 200u) << "the runs logged next to nothing:\n" << today;
}

}  // namespace
