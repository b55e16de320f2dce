// The binding of the driver library, tested against scripted library and procedure results, and
// the feeder's choice of the table it calls: the library's, bound once, or one handed in.
#include <string>
#include <vector>

#include "fake_power.h"
#include "log/log_line.h"
#include "feeder_support.h"

using namespace feedertest;

namespace {

// GetProcAddress lookups of the driver's functions, leaving out the look into the kernel.
int DriverFunctionLookups() {
    int n = 0;
    for (const char* name : fake::kDriverFunctionNames) n += fake::CountCalls(std::string("GetProcAddress(") + name + ")");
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
        for (const char* name : fake::kDriverFunctionNames) fake::SetDriverFunctionMissing(name, false);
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
        EXPECT_EQ(DriverFunctionLookups(), c.libraryMissing ? 0 : kDriverFunctionCount);
        // A null entry would be called by the feeder without a check.
        ASSERT_TRUE(table.vJoyEnabled && table.GetVJDStatus && table.AcquireVJD && table.RelinquishVJD &&
                    table.ResetVJD && table.UpdateVJD);
        EXPECT_EQ(CallEveryEntry(table), c.tableAnswers);
        EXPECT_EQ(DriverLoadError, c.libraryMissing ? 126u : c.functionMissing ? 127u : 0u);
        EXPECT_STREQ(DriverMissingFunction ? DriverMissingFunction : "(none)",
                     c.functionMissing ? c.functionMissing : "(none)");
    }
}

// Where the library is looked for, with the search flags and without them (Windows 7 without the
// update that brought them): the calls that look, in order, and what the binding makes of it. The
// program lies in C:\Q; the system folder is C:\Windows\system32 unless a row says otherwise.
struct FolderCase {
    const char* what;
    bool searchFlags;            // the system knows the LOAD_LIBRARY_SEARCH_* flags
    int places;                  // where the library's file lies (fake::LibraryPlace)
    DWORD loadError;             // what the file fails with where it is found; 0: it loads
    const char* programPath;     // null: C:\Q\Quillmere.exe
    const char* systemFolder;    // null: C:\Windows\system32
    std::vector<std::string> calls;
    int result;
    uint32_t error;              // DriverLoadError after it
};

const std::string kLookForFlags[] = {"GetModuleHandleA(kernel32.dll)", "GetProcAddress(AddDllDirectory)"};
const std::string kByFlags = "LoadLibraryExA(vJoyInterface.dll,0xA00)";
const std::string kBeside = "LoadLibraryExA(C:\\Q\\vJoyInterface.dll,0x8)";
const std::string kSystem = "LoadLibraryExA(C:\\Windows\\system32\\vJoyInterface.dll,0x8)";
const std::string kNoCurrentFolder = "SetDllDirectoryA(\"\")";
const std::string kAskSystem = "GetSystemDirectoryA(781)";

// A folder that makes the library's path |length| bytes long: at 780 the path and its NUL fill
// the buffer of 3 * MAX_PATH + 1 bytes.
std::string FolderFor(size_t length) {
    size_t folder = length - (sizeof "\\vJoyInterface.dll" - 1);
    return "C:\\" + std::string(folder - 3, 'f');
}

const std::string kLongestFolder = FolderFor(780);
const std::string kTooLongFolder = FolderFor(781);
const std::string kLongestProgram = kLongestFolder + "\\Quillmere.exe";
const std::string kTooLongProgram = kTooLongFolder + "\\Quillmere.exe";
// A path longer than the buffer: GetModuleFileNameA gives it cut, and says so.
const std::string kCutProgram = "C:\\" + std::string(790, 'p') + "\\Quillmere.exe";

std::vector<FolderCase> FolderCases() {
    using V = std::vector<std::string>;
    const V flags = {kLookForFlags[0], kLookForFlags[1], kByFlags};
    const V beside = {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder, kBeside};
    const V both = {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder, kBeside, kAskSystem, kSystem};
    const V systemOnly = {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder, kAskSystem, kSystem};
    const V nothingTried = {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder, kAskSystem};
    const int kBesideProgram = fake::kLibraryBesideProgram, kInSystem = fake::kLibraryInSystemFolder;
    return {
        {"flags: beside the program", true, kBesideProgram, 0, nullptr, nullptr, flags, 1, 0},
        {"flags: in the system folder", true, kInSystem, 0, nullptr, nullptr, flags, 1, 0},
        {"flags: nowhere", true, fake::kLibraryNowhere, 0, nullptr, nullptr, flags, 0, 126},
        {"flags: of the other bitness", true, kBesideProgram, 193, nullptr, nullptr, flags, 0, 193},
        {"no flags: beside the program", false, kBesideProgram, 0, nullptr, nullptr, beside, 1, 0},
        {"no flags: beside the program and in the system folder", false, kBesideProgram | kInSystem, 0, nullptr,
         nullptr, beside, 1, 0},
        {"no flags: in the system folder", false, kInSystem, 0, nullptr, nullptr, both, 1, 0},
        {"no flags: nowhere", false, fake::kLibraryNowhere, 0, nullptr, nullptr, both, 0, 126},
        // The file beside the program is there but does not load: its reason is the one to give.
        {"no flags: of the other bitness beside the program", false, kBesideProgram, 193, nullptr, nullptr, both, 0,
         193},
        {"no flags: a library it needs lacks a function", false, kInSystem, 127, nullptr, nullptr, both, 0, 127},
        // Paths at the buffer's end: the longest that fits is tried, one byte more is not.
        {"no flags: the longest program path", false, kBesideProgram, 0, kLongestProgram.c_str(), nullptr,
         {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder,
          "LoadLibraryExA(" + kLongestFolder + "\\vJoyInterface.dll,0x8)"},
         1, 0},
        {"no flags: a program path one byte too long", false, kBesideProgram | kInSystem, 0, kTooLongProgram.c_str(),
         nullptr, systemOnly, 1, 0},
        {"no flags: a program path GetModuleFileNameA cuts", false, kBesideProgram | kInSystem, 0,
         kCutProgram.c_str(), nullptr, systemOnly, 1, 0},
        {"no flags: the longest system folder", false, kInSystem, 0, nullptr, kLongestFolder.c_str(),
         {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder, kBeside, kAskSystem,
          "LoadLibraryExA(" + kLongestFolder + "\\vJoyInterface.dll,0x8)"},
         1, 0},
        {"no flags: a system folder one byte too long", false, kInSystem, 0, nullptr, kTooLongFolder.c_str(),
         {kLookForFlags[0], kLookForFlags[1], kNoCurrentFolder, kBeside, kAskSystem}, 0, 126},
        {"no flags: neither path fits", false, kBesideProgram | kInSystem, 0, kTooLongProgram.c_str(),
         kTooLongFolder.c_str(), nothingTried, 0, 126},
    };
}

TEST(BindDriverLibrary, LooksBesideTheProgramAndInTheSystemFolderWithOrWithoutTheSearchFlags) {
    static const char* const kLooking[] = {"GetModuleHandleA", "GetProcAddress(AddDllDirectory)", "SetDllDirectoryA",
                                           "GetSystemDirectoryA", "LoadLibraryExA", "FreeLibrary"};
    for (const FolderCase& c : FolderCases()) {
        SCOPED_TRACE(c.what);
        fake::SetDllSearchFlagsMissing(!c.searchFlags);
        fake::SetDriverLibraryPlaces(c.places);
        fake::SetDriverLibraryLoadError(c.loadError);
        fake::SetModulePath(c.programPath ? c.programPath : "C:\\Q\\Quillmere.exe");
        fake::SetSystemFolder(c.systemFolder ? c.systemFolder : "C:\\Windows\\system32");
        fake::ClearCalls();

        DriverTable table = {};
        EXPECT_EQ(BindDriverLibrary(&table), c.result);
        std::vector<std::string> calls;
        for (const std::string& call : fake::Calls()) {
            for (const char* name : kLooking) {
                if (call.rfind(name, 0) == 0) calls.push_back(call);
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(DriverLoadError, c.error);
        EXPECT_EQ(DriverMissingFunction, nullptr);
        EXPECT_EQ(CallEveryEntry(table), c.result ? kFakeAnswers : kAbsentAnswers);
    }
}

// The fake refuses what Windows refuses, so the binding's calls are held to the documented rules:
// the search flags on a system without them (the failure this binding works around), the flags
// together with the altered search, and the altered search with a relative path.
TEST(LoadLibraryExA, RefusesWhatTheDocumentationRulesOut) {
    fake::SetModulePath("C:\\Q\\Quillmere.exe");
    struct Case {
        bool searchFlags;
        const char* name;
        DWORD flags;
        bool loads;
        DWORD error;
    } cases[] = {
        {true, "vJoyInterface.dll", 0xA00, true, 0},
        {false, "vJoyInterface.dll", 0xA00, false, ERROR_INVALID_PARAMETER},
        {false, "vJoyInterface.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS, false, ERROR_INVALID_PARAMETER},
        {true, "C:\\Q\\vJoyInterface.dll", 0x808, false, ERROR_INVALID_PARAMETER},
        {false, "vJoyInterface.dll", LOAD_WITH_ALTERED_SEARCH_PATH, false, ERROR_INVALID_PARAMETER},
        {false, "Q\\vJoyInterface.dll", LOAD_WITH_ALTERED_SEARCH_PATH, false, ERROR_INVALID_PARAMETER},
        {false, "c:\\q\\VJOYINTERFACE.DLL", LOAD_WITH_ALTERED_SEARCH_PATH, true, 0},
        {false, "C:\\Other\\vJoyInterface.dll", LOAD_WITH_ALTERED_SEARCH_PATH, false, ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.searchFlags ? " with" : " without") + " the search flags, flags " +
                     Hex(c.flags));
        fake::SetDllSearchFlagsMissing(!c.searchFlags);
        SetLastError(0);
        HMODULE library = LoadLibraryExA(c.name, nullptr, c.flags);
        EXPECT_EQ(library != nullptr, c.loads);
        EXPECT_EQ(GetLastError(), c.error);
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
    {127, nullptr,
     "vJoyInterface.dll not loaded: error 127, a library it needs lacks a function it calls (a driver made for a "
     "newer Windows, or a runtime of another version)"},
    {5, nullptr, "vJoyInterface.dll not loaded: error 5, Windows could not load the library"},
    {1114, nullptr, "vJoyInterface.dll not loaded: error 1114, Windows could not load the library"},
    {4294967295u, nullptr, "vJoyInterface.dll not loaded: error 4294967295, Windows could not load the library"},
};

TEST(FormatDriverLoadErrorText, SaysWhatEachCodeMeans) {
    static_assert(sizeof(void*) == 8, "the 193 row names the 64-bit program's library");
    for (const LoadErrorCase& c : kLoadErrorCases) {
        SCOPED_TRACE(c.code);
        char line[256];
        memset(line, 'x', sizeof line);
        FormatDriverLoadErrorText(line, sizeof line, c.code, c.missingFunction);
        EXPECT_STREQ(line, c.line);
    }
}

TEST(FormatDriverLoadErrorText, CutsToTheBufferItIsGiven) {
    char line[20];
    FormatDriverLoadErrorText(line, sizeof line, 193, nullptr);
    EXPECT_STREQ(line, "vJoyInterface.dll n");
}

TEST(AbsentDriver, AnswersNotEnabledAndReachesNothing) {
    EXPECT_EQ(CallEveryEntry(AbsentDriver), kAbsentAnswers);
    EXPECT_EQ(fake::AllDriverCalls(), 0);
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
    EXPECT_EQ(DriverFunctionLookups(), kDriverFunctionCount);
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
    EXPECT_EQ(Hex(AcquiredMask()), "0x1") << "a driver that is not enabled keeps every configured device";
    std::string log = LoggedText();
    std::string expectedStart = std::string(kLoadErrorCases[0].line) + "\r\n" + kDisabledLine;
    EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart) << log;
    EXPECT_NE(log.find("Joy 1: X = -16384\r\n"), std::string::npos) << "the cycle ran and logged:\n" << log;
}

// The reason comes once, right before the vJoyEnabled message, for every way the binding fails;
// a library that binds leaves the log as it was. One process per row: the log stays open.
struct UnboundCase {
    const char* name;
    bool searchFlags;  // the system knows the LOAD_LIBRARY_SEARCH_* flags
    DWORD loadError;
    const char* functionMissing;
    const char* reason;  // null: no reason line
};

const UnboundCase kUnboundCases[] = {
    {"NotFound", true, ERROR_MOD_NOT_FOUND, nullptr, kLoadErrorCases[0].line},
    {"OtherBitness", true, ERROR_BAD_EXE_FORMAT, nullptr, kLoadErrorCases[1].line},
    {"FunctionMissing", true, 0, "ResetVJD", kLoadErrorCases[2].line},
    {"DependencyLacksAFunction", true, ERROR_PROC_NOT_FOUND, nullptr, kLoadErrorCases[3].line},
    {"AccessDenied", true, ERROR_ACCESS_DENIED, nullptr, kLoadErrorCases[4].line},
    {"Binds", true, 0, nullptr, nullptr},
    {"NotFoundWithoutSearchFlags", false, ERROR_MOD_NOT_FOUND, nullptr, kLoadErrorCases[0].line},
    {"OtherBitnessWithoutSearchFlags", false, ERROR_BAD_EXE_FORMAT, nullptr, kLoadErrorCases[1].line},
    {"FunctionMissingWithoutSearchFlags", false, 0, "ResetVJD", kLoadErrorCases[2].line},
    {"DependencyLacksAFunctionWithoutSearchFlags", false, ERROR_PROC_NOT_FOUND, nullptr, kLoadErrorCases[3].line},
    {"BindsWithoutSearchFlags", false, 0, nullptr, nullptr},
};

void PrintTo(const UnboundCase& c, std::ostream* out) { *out << c.name; }

class UnboundLibrary : public testing::TestWithParam<UnboundCase> {};

TEST_P(UnboundLibrary, IsExplainedOnceBeforeTheNotEnabledLine) {
    const UnboundCase& c = GetParam();
    UseDriverTable(nullptr);
    fake::SetDllSearchFlagsMissing(!c.searchFlags);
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
    EXPECT_EQ(fake::AllDriverCalls(), 0);
    EXPECT_EQ(fake::CountCalls("LoadLibraryExA"), 0) << "a handed table needs no library";
    EXPECT_EQ(Hex(AcquiredMask()), "0x1");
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
    int fakeCallsBefore = fake::AllDriverCalls();

    UseDriverTable(&kSecondDriver);
    AcquisitionPass();
    RelinquishDevices();
    EXPECT_EQ(fake::AllDriverCalls(), fakeCallsBefore) << "nothing more reached the fake's table";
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
