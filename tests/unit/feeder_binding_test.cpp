// The binding of the driver library, tested against scripted library and procedure results, and
// the feeder's choice of the table it calls: the library's, bound once, or one handed in.
#include <string>
#include <vector>

#include "feeder_support.h"

using namespace feedertest;

namespace {

const char* const kDriverFunctionNames[6] = {
    "vJoyEnabled", "GetVJDStatus", "AcquireVJD", "RelinquishVJD", "ResetVJD", "UpdateVJD",
};
const char kDisabledLine[] = "Function vJoyEnabled Failed - make sure that vJoy is installed and enabled\r\n";

int AllDriverCalls() {
    int n = 0;
    for (const char* name : kDriverFunctionNames) n += fake::DriverCallCount(name);
    return n;
}

// Calls every entry of |table| once with device 1, then says what came back and which of the
// fake's functions were reached, in the journal's words.
std::string CallEveryEntry(const DriverTable& table) {
    fake::ClearCalls();
    uint8_t report[108] = {};
    std::string seen = "answers";
    seen += " " + std::to_string(table.vJoyEnabled());
    seen += " " + std::to_string(table.GetVJDStatus(1));
    seen += " " + std::to_string(table.AcquireVJD(1));
    seen += " " + std::to_string(table.ResetVJD(1));
    seen += " " + std::to_string(table.UpdateVJD(1, report));
    table.RelinquishVJD(1);
    for (const std::string& call : fake::Calls()) seen += "; " + call;
    return seen;
}

const char kAbsentAnswers[] = "answers 0 0 0 0 0";
const char kFakeAnswers[] =
    "answers 1 1 1 1 1; vJoyEnabled()=1; GetVJDStatus(1)=1; AcquireVJD(1)=1; ResetVJD(1); UpdateVJD(1); "
    "RelinquishVJD(1)";

struct BindCase {
    const char* what;
    bool libraryMissing;
    const char* functionMissing;  // null: all six there
    int result;
    std::vector<std::string> libraryCalls;  // the LoadLibraryExA and FreeLibrary entries
    const char* tableAnswers;
};

const BindCase kBindCases[] = {
    {"all six there", false, nullptr, 1, {"LoadLibraryExA(vJoyInterface.dll,0xA00)"}, kFakeAnswers},
    {"no library", true, nullptr, 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)"}, kAbsentAnswers},
    {"no vJoyEnabled", false, "vJoyEnabled", 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)", "FreeLibrary()"},
     kAbsentAnswers},
    {"no GetVJDStatus", false, "GetVJDStatus", 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)", "FreeLibrary()"},
     kAbsentAnswers},
    {"no AcquireVJD", false, "AcquireVJD", 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)", "FreeLibrary()"},
     kAbsentAnswers},
    {"no RelinquishVJD", false, "RelinquishVJD", 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)", "FreeLibrary()"},
     kAbsentAnswers},
    {"no ResetVJD", false, "ResetVJD", 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)", "FreeLibrary()"},
     kAbsentAnswers},
    {"no UpdateVJD", false, "UpdateVJD", 0, {"LoadLibraryExA(vJoyInterface.dll,0xA00)", "FreeLibrary()"},
     kAbsentAnswers},
};

TEST(BindDriverLibrary, TakesTheLibraryWholeOrNotAtAll) {
    for (const BindCase& c : kBindCases) {
        SCOPED_TRACE(c.what);
        fake::SetDriverLibraryMissing(c.libraryMissing);
        for (const char* name : kDriverFunctionNames) fake::SetDriverFunctionMissing(name, false);
        if (c.functionMissing) fake::SetDriverFunctionMissing(c.functionMissing);
        fake::ClearCalls();

        DriverTable table = {};
        EXPECT_EQ(BindDriverLibrary(&table), c.result);
        std::vector<std::string> libraryCalls;
        for (const std::string& call : fake::Calls()) {
            if (call.rfind("LoadLibraryExA", 0) == 0 || call.rfind("FreeLibrary", 0) == 0) libraryCalls.push_back(call);
        }
        EXPECT_EQ(libraryCalls, c.libraryCalls);
        // Every function of the list is looked up, the optional ones included.
        EXPECT_EQ(fake::CountCalls("GetProcAddress"), c.libraryMissing ? 0 : kDriverFunctionCount);
        // A null entry would be called by the feeder without a check.
        ASSERT_TRUE(table.vJoyEnabled && table.GetVJDStatus && table.AcquireVJD && table.RelinquishVJD &&
                    table.ResetVJD && table.UpdateVJD);
        EXPECT_EQ(CallEveryEntry(table), c.tableAnswers);
        EXPECT_EQ(DriverLoadError, c.libraryMissing ? 126u : c.functionMissing ? 127u : 0u);
        EXPECT_STREQ(DriverMissingFunction ? DriverMissingFunction : "(none)",
                     c.functionMissing ? c.functionMissing : "(none)");
    }
}

struct LoadErrorCase {
    uint32_t code;
    const char* missingFunction;
    const char* line;
};

const LoadErrorCase kLoadErrorCases[] = {
    {126, nullptr,
     "vJoyInterface.dll not loaded: error 126, it is neither beside the program nor in the system folder "
     "(or a library it needs is missing)"},
    {193, nullptr,
     "vJoyInterface.dll not loaded: error 193, the library is of the other bitness (a 64-bit program needs the "
     "x64 library)"},
    {127, "ResetVJD", "vJoyInterface.dll not loaded: error 127, the library lacks the function ResetVJD"},
    {127, nullptr, "vJoyInterface.dll not loaded: error 127, the library lacks a function the program needs"},
    {5, nullptr, "vJoyInterface.dll not loaded: error 5, Windows could not load the library"},
    {1114, nullptr, "vJoyInterface.dll not loaded: error 1114, Windows could not load the library"},
    {4294967295u, nullptr, "vJoyInterface.dll not loaded: error 4294967295, Windows could not load the library"},
};

TEST(FormatDriverLoadError, SaysWhatEachCodeMeans) {
    static_assert(sizeof(void*) == 8, "the 193 row names the 64-bit program's library");
    for (const LoadErrorCase& c : kLoadErrorCases) {
        SCOPED_TRACE(c.code);
        char line[256];
        memset(line, 'x', sizeof line);
        FormatDriverLoadError(line, sizeof line, c.code, c.missingFunction);
        EXPECT_STREQ(line, c.line);
    }
}

TEST(FormatDriverLoadError, CutsToTheBufferItIsGiven) {
    char line[20];
    FormatDriverLoadError(line, sizeof line, 193, nullptr);
    EXPECT_STREQ(line, "vJoyInterface.dll n");
}

TEST(AbsentDriver, AnswersNotEnabledAndReachesNothing) {
    EXPECT_EQ(CallEveryEntry(AbsentDriver), kAbsentAnswers);
    EXPECT_EQ(AllDriverCalls(), 0);
}

// From here on the feeder binds the library itself, as the program does.

TEST(DriverInUse, BindsTheLibraryOnceAtTheFirstDriverCall) {
    UseDriverTable(nullptr);
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    EXPECT_EQ(fake::CountCalls("LoadLibraryExA"), 0) << "nothing bound before the first call";
    for (int i = 0; i < 3; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
    EXPECT_EQ(fake::CallsStartingWith("LoadLibraryExA"),
              (std::vector<std::string>{"LoadLibraryExA(vJoyInterface.dll,0xA00)"}));
    EXPECT_EQ(fake::CountCalls("GetProcAddress"), kDriverFunctionCount);
    EXPECT_EQ(fake::DriverCallCount("AcquireVJD"), 3);
    EXPECT_EQ(fake::DriverCallCount("UpdateVJD"), 2) << "the two cycles after the first tick";
}

TEST(DriverInUse, MissingLibraryMeansNotEnabledAndIsNotLookedForAgain) {
    UseDriverTable(nullptr);
    fake::SetDriverLibraryMissing(true);
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    for (int i = 0; i < 3; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
    RelinquishDevices();
    EXPECT_EQ(fake::CountCalls("LoadLibraryExA"), 1);
    EXPECT_EQ(Hex(AcquiredMask), "0x1") << "a driver that is not enabled keeps every configured device";
    std::string log = LoggedText();
    std::string expectedStart = std::string(kLoadErrorCases[0].line) + "\r\n" + kDisabledLine;
    EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart) << log;
    EXPECT_NE(log.find("Joy 1: X = -16384\r\n"), std::string::npos) << "the cycle ran and logged:\n" << log;
}

// The reason comes once, right before the vJoyEnabled message, for every way the binding fails;
// a library that binds leaves the log as it was. One process per row: the log stays open.
struct UnboundCase {
    const char* name;
    DWORD loadError;
    const char* functionMissing;
    const char* reason;  // null: no reason line
};

const UnboundCase kUnboundCases[] = {
    {"NotFound", ERROR_MOD_NOT_FOUND, nullptr, kLoadErrorCases[0].line},
    {"OtherBitness", ERROR_BAD_EXE_FORMAT, nullptr, kLoadErrorCases[1].line},
    {"FunctionMissing", 0, "ResetVJD", kLoadErrorCases[2].line},
    {"AccessDenied", ERROR_ACCESS_DENIED, nullptr, kLoadErrorCases[4].line},
    {"Binds", 0, nullptr, nullptr},
};

void PrintTo(const UnboundCase& c, std::ostream* out) { *out << c.name; }

class UnboundLibrary : public testing::TestWithParam<UnboundCase> {};

TEST_P(UnboundLibrary, IsExplainedOnceBeforeTheNotEnabledLine) {
    const UnboundCase& c = GetParam();
    UseDriverTable(nullptr);
    fake::SetDriverLibraryLoadError(c.loadError);
    if (c.functionMissing) fake::SetDriverFunctionMissing(c.functionMissing);
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    for (int i = 0; i < 3; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
    RelinquishDevices();
    std::string log = LoggedText();
    std::string expectedStart =
        c.reason ? std::string(c.reason) + "\r\n" + kDisabledLine : std::string("vJoy device 1 is free\r\n");
    EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart) << log;
    EXPECT_EQ(log.find("not loaded", expectedStart.size()), std::string::npos) << "said once:\n" << log;
    EXPECT_EQ(log.find("Function vJoyEnabled Failed", expectedStart.size()), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Binding, UnboundLibrary, testing::ValuesIn(kUnboundCases),
                         [](const testing::TestParamInfo<UnboundCase>& info) { return std::string(info.param.name); });

TEST(UseDriverTable, AbsentDriverRunsThePassesWithoutAnyDriverCall) {
    UseDriverTable(&AbsentDriver);
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    for (int i = 0; i < 3; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
    RelinquishDevices();
    EXPECT_EQ(AllDriverCalls(), 0);
    EXPECT_EQ(fake::CountCalls("LoadLibraryExA"), 0) << "a handed table needs no library";
    EXPECT_EQ(Hex(AcquiredMask), "0x1");
    EXPECT_EQ(LoggedText(), std::string(kDisabledLine) +
                                "Joy 1: X = -16384\r\nJoy 1: POV1 = Off\r\nJoy 1: POV2 = Off\r\n"
                                "Joy 1: POV3 = Off\r\nJoy 1: POV4 = Off\r\n\n"
                                "Joy 1: POV1 = 0.00\r\nJoy 1: POV2 = 0.00\r\nJoy 1: POV3 = 0.00\r\n"
                                "Joy 1: POV4 = 0.00\r\n\n")
        << "both cycles after the first tick fed and logged device 1";
}

// A second driver of the test's own, telling its calls apart from the fake's.
std::vector<std::string> g_secondDriverCalls;
BOOL DRIVER_CALL SecondEnabled(void) {
    g_secondDriverCalls.push_back("vJoyEnabled");
    return FALSE;
}
int32_t DRIVER_CALL SecondStatus(uint32_t device) {
    g_secondDriverCalls.push_back("GetVJDStatus(" + std::to_string(device) + ")");
    return 1;
}
BOOL DRIVER_CALL SecondAcquire(uint32_t device) {
    g_secondDriverCalls.push_back("AcquireVJD(" + std::to_string(device) + ")");
    return TRUE;
}
void DRIVER_CALL SecondRelinquish(uint32_t device) {
    g_secondDriverCalls.push_back("RelinquishVJD(" + std::to_string(device) + ")");
}
BOOL DRIVER_CALL SecondReset(uint32_t device) {
    g_secondDriverCalls.push_back("ResetVJD(" + std::to_string(device) + ")");
    return TRUE;
}
BOOL DRIVER_CALL SecondUpdate(uint32_t device, void*) {
    g_secondDriverCalls.push_back("UpdateVJD(" + std::to_string(device) + ")");
    return TRUE;
}
const DriverTable kSecondDriver = {SecondEnabled, SecondStatus, SecondAcquire,
                                   SecondRelinquish, SecondReset, SecondUpdate};

TEST(UseDriverTable, EveryCallAfterAHandOverGoesToTheNewTable) {
    UseTestLog();
    SetEntry(1, kControlX, 0x0BC2, 2, 0, 0, 100);
    SetEntry(2, kControlX, 0x0BC4, 2, 0, 0, 100);
    for (int i = 0; i < 2; ++i) {
        AcquisitionPass();
        fake::AdvanceClock(50);
    }
    ASSERT_EQ(fake::DriverCallCount("UpdateVJD"), 2) << "the fake's table fed both devices once";
    int fakeCallsBefore = AllDriverCalls();

    UseDriverTable(&kSecondDriver);
    AcquisitionPass();
    RelinquishDevices();
    EXPECT_EQ(AllDriverCalls(), fakeCallsBefore) << "nothing more reached the fake's table";
    EXPECT_EQ(g_secondDriverCalls,
              (std::vector<std::string>{"vJoyEnabled", "vJoyEnabled", "UpdateVJD(1)", "UpdateVJD(2)",
                                        "RelinquishVJD(1)", "RelinquishVJD(2)"}))
        << "the devices were primed by the first table: no second reset";
    std::string log = LoggedText();
    EXPECT_NE(log.find(kDisabledLine), std::string::npos) << log;
    // The devices were acquired through the fake's table: it is handed back, so the release
    // after the test gives them back where they were taken.
    UseDriverTable(fake::DriverFunctions());
}

}  // namespace
