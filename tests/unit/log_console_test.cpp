// The console: its set-up steps, its place saved and restored through the configuration file,
// closing it twice, a console that cannot be opened, and the control handler's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fake_clock.h"
#include "fake_console.h"
#include "fake_files.h"
#include "fake_journal.h"
#include "log/log.h"
#include "log/log_internal.h"
#include "log_support.h"

namespace {

using namespace logtest;

const std::string kStarted = "Console Started ...\r\n\r\n";

std::string ReadKey(const char* key) {
    char value[128];
    GetPrivateProfileStringA("Logging", key, "<missing>", value, sizeof value, IniFile().c_str());
    return value;
}

// The journal entries of the console and window calls, sorted: the order among the set-up steps
// is nobody's concern, and a step taken before the console exists names no console ("null").
std::vector<std::string> ConsoleCalls() {
    static const char* const kNames[] = {"AllocConsole", "FreeConsole", "GetSystemMenu", "DeleteMenu",
                                         "SetConsoleMode", "SetConsoleCtrlHandler",
                                         "SetConsoleScreenBufferSize", "SetConsoleTitleA", "SetWindowPos",
                                         "MoveWindow", "IsIconic", "GetWindowRect",
                                         "WritePrivateProfileStringA"};
    std::vector<std::string> found;
    for (const std::string& call : fake::Calls()) {
        for (const char* name : kNames) {
            if (call.rfind(name, 0) == 0) found.push_back(call);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(ReopenConsole, SetsUpTheConsole) {
    StartRun(nullptr);
    LogLine("x");
    std::vector<std::string> expected = {
        "AllocConsole() -> 1",
        "GetSystemMenu(console,0)",
        "DeleteMenu(system,0xF060,0x0)",
        "SetConsoleMode(input,0xA0) -> 1",
        "SetConsoleCtrlHandler(handler,1)",
        "SetConsoleScreenBufferSize(output,132,500)",
        "SetConsoleTitleA(KAVORN5 Console Log)",
        "SetWindowPos(console,-2,0,0,0,0,0x27)",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ConsoleCalls(), expected);
    EXPECT_EQ(fake::ConsoleHandler(), &ConsoleControlHandler);
}

// The input mode must be one Windows accepts: echo input is valid only with line input, so a mode
// with echo and without line input fails, and then QuickEdit stays as it was (on by default). The
// fake refuses such a mode as Windows does; these are the modes it is asked about.
TEST(SetConsoleMode, RefusesEchoInputWithoutLineInputAsWindowsDoes) {
    StartRun(nullptr);
    LogLine("x");  // opens a console
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    struct ModeCase {
        DWORD mode;
        BOOL ok;
    } cases[] = {
        {ENABLE_ECHO_INPUT | ENABLE_INSERT_MODE, FALSE},  // what the console was once given
        {ENABLE_ECHO_INPUT, FALSE},
        {ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS, FALSE},
        {ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT, TRUE},
        {ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT, TRUE},
        {ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS, TRUE},
        {0, TRUE},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode 0x" + std::to_string(c.mode));
        SetLastError(0);
        EXPECT_EQ(SetConsoleMode(input, c.mode), c.ok);
        EXPECT_EQ(GetLastError(), c.ok ? 0u : (DWORD)ERROR_INVALID_PARAMETER);
    }
}

// The mode the console is given: accepted, processed and line input off (Ctrl+C is a key, not a
// signal), insert mode on, and QuickEdit switched off, which takes the extended flags: a click
// into the console must never start a selection that holds up every write, and the feed with it.
TEST(ReopenConsole, InputModeIsAcceptedWithQuickEditOff) {
    StartRun(nullptr);
    LogLine("x");
    std::vector<std::string> modes = fake::CallsStartingWith("SetConsoleMode");
    ASSERT_EQ(modes.size(), 1u);
    unsigned mode = 0;
    int ok = -1;
    ASSERT_EQ(sscanf(modes[0].c_str(), "SetConsoleMode(input,0x%X) -> %d", &mode, &ok), 2) << modes[0];
    EXPECT_EQ(ok, 1) << modes[0];
    EXPECT_EQ(mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT), 0u) << modes[0];
    EXPECT_EQ(mode & ENABLE_INSERT_MODE, (unsigned)ENABLE_INSERT_MODE) << modes[0];
    EXPECT_EQ(mode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE), (unsigned)ENABLE_EXTENDED_FLAGS)
        << modes[0];
}

// A long run writes far more than any test reads back: the fake keeps the latest text and counts
// the rest, so its memory stays what it was when the console opened.
TEST(FakeConsole, LongRunKeepsTheLatestTextInFlatMemory) {
    StartRun(nullptr);
    LogLine("x");
    HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
    size_t memory = fake::ConsoleMemory();
    uint64_t bytes = fake::ConsoleBytesWritten();
    std::string all = fake::ConsoleText();
    char chunk[1000];
    for (int n = 0; n < 20000; ++n) {  // 20 MB, in writes of 1000 bytes of changing text
        snprintf(chunk, sizeof chunk, "%08d", n);
        memset(chunk + 8, 'a' + n % 26, sizeof chunk - 8);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(output, chunk, sizeof chunk, &written, nullptr));
        ASSERT_EQ(written, sizeof chunk);
        if (n >= 20000 - 300) all.append(chunk, sizeof chunk);  // the tail is all a test can see
    }
    EXPECT_EQ(fake::ConsoleMemory(), memory);
    EXPECT_EQ(fake::ConsoleBytesWritten(), bytes + 20000u * sizeof chunk);
    std::string text = fake::ConsoleText();
    ASSERT_EQ(text.size(), fake::kConsoleKept);
    EXPECT_TRUE(text == all.substr(all.size() - fake::kConsoleKept)) << "the kept text is the latest";
    // One write longer than all that is kept leaves its own end.
    std::string huge(fake::kConsoleKept + 5, 'h');
    huge.back() = 'z';
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(output, huge.data(), (DWORD)huge.size(), &written, nullptr));
    EXPECT_TRUE(fake::ConsoleText() == huge.substr(5));
    EXPECT_EQ(fake::ConsoleMemory(), memory);
}

struct PlaceCase {
    const char* name;
    const char* value;
    const char* move;  // the expected MoveWindow entry, or null for none
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << '"' << c.value << '"'; }

class ConsoleWindowKey : public testing::TestWithParam<PlaceCase> {};

TEST_P(ConsoleWindowKey, PlacesTheConsole) {
    const PlaceCase& c = GetParam();
    StartRun((std::string("[Logging]\r\nConsoleWindow=") + c.value + "\r\n").c_str());
    LogLine("x");
    std::vector<std::string> moves = fake::CallsStartingWith("MoveWindow");
    if (c.move == nullptr) {
        EXPECT_TRUE(moves.empty()) << "unexpected " << moves[0];
    } else {
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0], c.move);
    }
}

// A rectangle without area (right not past left, or bottom not below top) counts as no saved
// place: the console opens where Windows puts it.
const PlaceCase kPlaceCases[] = {
    {"FourNumbers", "10,20,810,620", "MoveWindow(console,10,20,800,600,1)"},
    {"ThreeNumbers", "10,20,810", nullptr},
    {"Empty", "", nullptr},
    {"SignsAndBlanks", " -5, +7,100,300 px", "MoveWindow(console,-5,7,105,293,1)"},
    {"NoDigits", "a,b,c,d", nullptr},
    {"ExtraFields", "1,2,3,4,5", "MoveWindow(console,1,2,2,2,1)"},
    {"Extremes", "-2147483648,0,2147483647,0", nullptr},
    {"ExtremesWithArea", "-2147483648,-2147483648,2147483647,2147483647",
     "MoveWindow(console,-2147483648,-2147483648,-1,-1,1)"},
    {"AllZero", "0,0,0,0", nullptr},
    {"NoWidth", "10,10,10,50", nullptr},
    {"NoHeight", "10,50,300,50", nullptr},
    {"Inverted", "810,620,10,20", nullptr},
    {"OnePixel", "10,10,11,11", "MoveWindow(console,10,10,1,1,1)"},
};
INSTANTIATE_TEST_SUITE_P(Values, ConsoleWindowKey, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(ReopenConsole, ClosingSavesPlaceAndReopeningUsesItWithoutReadingAgain) {
    StartRun(nullptr);
    fake::SetConsoleRect(RECT{30, 40, 530, 440});
    LogLine("x");
    EXPECT_TRUE(fake::CallsStartingWith("MoveWindow").empty()) << "no saved place yet";
    CloseLogFile();
    EXPECT_EQ(ReadKey("ConsoleWindow"), "30,40,530,440");
    EXPECT_EQ(ReadKey("ConsoleWindowTopMost"), "No");
    EXPECT_EQ(fake::CountCalls("WritePrivateProfileStringA"), 2) << "only the two keys are written";
    std::vector<std::string> moves = fake::CallsStartingWith("MoveWindow");
    ASSERT_EQ(moves.size(), 1u) << "the closing banner's console opens at the saved place";
    EXPECT_EQ(moves[0], "MoveWindow(console,30,40,500,400,1)");
}

TEST(ReopenConsole, MinimizedConsoleKeepsKeysAndKnownPlace) {
    const char* ini = "[Logging]\r\nConsoleWindow=10,20,810,620\r\nConsoleWindowTopMost=No\r\n";
    StartRun(ini);
    LogLine("x");
    fake::SetConsoleMinimized(true);
    fake::SetConsoleRect(RECT{-32000, -32000, -31840, -31969});
    CloseLogFile();
    EXPECT_EQ(fake::CountCalls("WritePrivateProfileStringA"), 0);
    EXPECT_EQ(fake::CountCalls("GetWindowRect"), 0);
    EXPECT_EQ(fake::ReadTextFile(IniFile()), ini);
    // The banner's console reopens at the place known before, not the minimized one.
    std::vector<std::string> moves = fake::CallsStartingWith("MoveWindow");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], "MoveWindow(console,10,20,800,600,1)");
}

// Inside a pseudo-console (a terminal's tab) the console window is the console host's stand-in of
// class PseudoConsoleWindow, which current hosts show whenever the terminal is shown and older ones
// never show; a console window whose class cannot be read counts as a pseudo-console's when it is
// not shown. A saved place is not applied to such a window, and its rectangle is not saved, with or
// without a saved value; the text still reaches the log and the console. The window is given a
// rectangle with an area, so that its class or visibility alone keeps it out. One process per
// case: a closed log stays closed.
struct PseudoCase {
    const char* name;
    const char* ini;  // null: no configuration file
    bool pseudo;      // class PseudoConsoleWindow; false: ConsoleWindowClass
    bool shown;       // what IsWindowVisible says of a pseudo-console's window
    bool classFails;  // GetClassNameA fails
    bool placed;      // a classic console that can be seen: placed and saved as usual
};
void PrintTo(const PseudoCase& c, std::ostream* out) { *out << c.name; }

const char kSavedPlace[] = "[Logging]\r\nConsoleWindow=10,20,810,620\r\nConsoleWindowTopMost=No\r\n";

const PseudoCase kPseudoCases[] = {
    {"ShownWithSavedPlace", kSavedPlace, true, true, false, false},
    {"ShownWithoutSavedPlace", nullptr, true, true, false, false},
    {"HiddenWithSavedPlace", kSavedPlace, true, false, false, false},
    {"HiddenWithoutSavedPlace", nullptr, true, false, false, false},
    {"ClassUnreadableAndHidden", kSavedPlace, true, false, true, false},
    {"ClassUnreadableButShown", kSavedPlace, false, true, true, true},
};

class PseudoConsole : public testing::TestWithParam<PseudoCase> {};

TEST_P(PseudoConsole, IsNeitherPlacedNorSaved) {
    const PseudoCase& c = GetParam();
    StartRun(c.ini);
    fake::SetPseudoConsole(c.pseudo, c.shown);
    if (c.classFails) fake::FailCall("GetClassNameA", ERROR_INVALID_WINDOW_HANDLE, 1, -1);
    fake::SetConsoleRect(RECT{0, 0, 1, 1});
    LogLine("x");
    CloseLogFile();
    EXPECT_EQ(fake::ConsoleText(), kStarted + kClosed) << "the closing banner's console";
    CloseLogFile();
    EXPECT_EQ(fake::ConsolesOpened(), 2) << "the log's console and the closing banner's";
    EXPECT_EQ(fake::ReadTextFile(LogPath()), kOpened + "        0: x\r\n" + kClosed);
    if (c.placed) {
        // Placed at the saved place, where it still was at the close, which saved it twice.
        EXPECT_EQ(fake::CallsStartingWith("MoveWindow"), (std::vector<std::string>{
                                                             "MoveWindow(console,10,20,800,600,1)",
                                                             "MoveWindow(console,10,20,800,600,1)"}));
        EXPECT_EQ(fake::CountCalls("WritePrivateProfileStringA(Logging,ConsoleWindow,10,20,810,620)"), 2);
        EXPECT_EQ(fake::ReadTextFile(IniFile()), kSavedPlace);
        return;
    }
    EXPECT_EQ(fake::CountCalls("MoveWindow"), 0);
    EXPECT_EQ(fake::CountCalls("GetWindowRect"), 0);
    EXPECT_EQ(fake::CountCalls("WritePrivateProfileStringA"), 0);
    if (c.ini != nullptr) {
        EXPECT_EQ(fake::ReadTextFile(IniFile()), c.ini);
    } else {
        EXPECT_FALSE(fake::FileExists(IniFile()));
    }
}

INSTANTIATE_TEST_SUITE_P(Consoles, PseudoConsole, testing::ValuesIn(kPseudoCases),
                         [](const testing::TestParamInfo<PseudoCase>& info) { return std::string(info.param.name); });

// A console whose window has no area (right not past left, or bottom not below top) leaves its
// place unsaved: what was saved before stays, and the closing banner's console opens there (or
// where Windows puts it, with none saved). One process per case: a closed log stays closed.
struct AreaCase {
    const char* name;
    RECT rect;
    bool saved;  // a place was saved before
};
void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

const AreaCase kAreaCases[] = {
    {"AllZeroOverASavedPlace", {0, 0, 0, 0}, true},
    {"AllZeroWithNoneSaved", {0, 0, 0, 0}, false},
    {"NoWidthOverASavedPlace", {10, 10, 10, 50}, true},
    {"NoWidthWithNoneSaved", {10, 10, 10, 50}, false},
    {"NoHeightOverASavedPlace", {10, 50, 300, 50}, true},
    {"InvertedWithNoneSaved", {300, 50, 10, 400}, false},
};

class WindowWithoutArea : public testing::TestWithParam<AreaCase> {};

TEST_P(WindowWithoutArea, IsNotSaved) {
    const AreaCase& c = GetParam();
    StartRun(c.saved ? kSavedPlace : nullptr);
    LogLine("x");
    fake::SetConsoleRect(c.rect);  // after the opening, which places the console where it was saved
    CloseLogFile();
    EXPECT_EQ(fake::CountCalls("WritePrivateProfileStringA"), 0);
    std::vector<std::string> moves = fake::CallsStartingWith("MoveWindow");
    if (c.saved) {
        EXPECT_EQ(fake::ReadTextFile(IniFile()), kSavedPlace);
        EXPECT_EQ(moves, (std::vector<std::string>{"MoveWindow(console,10,20,800,600,1)",
                                                  "MoveWindow(console,10,20,800,600,1)"}));
    } else {
        EXPECT_FALSE(fake::FileExists(IniFile()));
        EXPECT_TRUE(moves.empty()) << moves[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Rects, WindowWithoutArea, testing::ValuesIn(kAreaCases),
                         [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// An empty place saved by an earlier build (inside a terminal, say) is taken as none: the console
// opens where Windows puts it, and the close saves where it really was over the empty value.
class EmptySavedPlace : public testing::TestWithParam<const char*> {};

TEST_P(EmptySavedPlace, IsMendedAtTheClose) {
    StartRun((std::string("[Logging]\r\nConsoleWindow=") + GetParam() + "\r\n").c_str());
    fake::SetConsoleRect(RECT{30, 40, 530, 440});
    LogLine("x");
    EXPECT_EQ(fake::CountCalls("MoveWindow"), 0) << "the empty place is not applied";
    CloseLogFile();
    EXPECT_EQ(fake::ReadTextFile(IniFile()), "[Logging]\r\nConsoleWindow=30,40,530,440\r\nConsoleWindowTopMost=No\r\n");
    EXPECT_EQ(fake::CallsStartingWith("MoveWindow"), (std::vector<std::string>{"MoveWindow(console,30,40,500,400,1)"}))
        << "the closing banner's console opens where the first one was";
}

INSTANTIATE_TEST_SUITE_P(Values, EmptySavedPlace, testing::Values("0,0,0,0", "10,10,10,50"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "AllZero" : "NoWidth");
                         });

// GetClassNameA as documented: the class name cut to the buffer less its NUL, its length returned
// without the NUL; 0, with the last error set, for a handle that names no window.
TEST(GetClassNameA, CopiesTheNameCutToTheBufferAsWindowsDoes) {
    StartRun(nullptr);
    LogLine("x");  // opens a console
    struct Case {
        bool pseudo;
        HWND window;
        int size;
        int result;
        const char* name;  // what the buffer holds after the call
        DWORD error;
    } cases[] = {
        {false, fake::kConsoleWindow, 64, 18, "ConsoleWindowClass", 0},
        {true, fake::kConsoleWindow, 64, 19, "PseudoConsoleWindow", 0},
        {true, fake::kConsoleWindow, 20, 19, "PseudoConsoleWindow", 0},
        {true, fake::kConsoleWindow, 19, 18, "PseudoConsoleWindo", 0},
        {true, fake::kConsoleWindow, 2, 1, "P", 0},
        {true, fake::kConsoleWindow, 1, 0, "", 0},
        {true, (HWND)(uintptr_t)0x4321, 64, 0, "unchanged", ERROR_INVALID_WINDOW_HANDLE},
        {true, nullptr, 64, 0, "unchanged", ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pseudo ? "pseudo-console" : "console") + ", buffer " + std::to_string(c.size));
        fake::SetPseudoConsole(c.pseudo, true);
        char name[64];
        strcpy(name, "unchanged");
        SetLastError(0);
        EXPECT_EQ(GetClassNameA(c.window, name, c.size), c.result);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(CloseLogFile, TwiceWritesClosingBannerOnceAndLeavesNoConsole) {
    StartRun(nullptr);
    LogLine("x");
    CloseLogFile();
    EXPECT_TRUE(fake::ConsoleIsOpen()) << "the closing banner opens a console of its own";
    EXPECT_EQ(fake::ConsoleText(), kStarted + kClosed);
    CloseLogFile();
    EXPECT_EQ(fake::ReadTextFile(LogPath()), kOpened + "        0: x\r\n" + kClosed);
    EXPECT_FALSE(fake::ConsoleIsOpen());
    EXPECT_EQ(fake::ConsolesOpened(), 2);
    EXPECT_EQ(fake::CountCalls("FreeConsole"), 2);
    EXPECT_EQ(fake::CountCalls("CloseHandle(" + LogPath() + ")"), 1);
}

TEST(CloseLogFile, WithoutAnyLogDoesNothingButReturn) {
    StartRun(nullptr);
    CloseLogFile();
    EXPECT_EQ(fake::CountCalls("FreeConsole"), 0);
    EXPECT_EQ(fake::CountCalls("CreateFileA"), 0);
    EXPECT_FALSE(fake::FileExists(IniFile()));
}

TEST(ReopenConsole, FailedConsoleStillLogsToFileAndRetriesAtNextWrite) {
    StartRun(nullptr);
    fake::FailCall("AllocConsole", ERROR_ACCESS_DENIED, 1, -1);
    LogLine("a");
    LogLine("b");
    EXPECT_EQ(fake::ReadTextFile(LogPath()), kOpened + "        0: a\r\n        0: b\r\n");
    // One try per write: the banner and the two lines.
    EXPECT_EQ(fake::CountCalls("AllocConsole() -> 0"), 3);
    EXPECT_EQ(fake::CountCalls("SetConsoleTitleA"), 3) << "the set-up steps run even so";
    fake::StopFailing("AllocConsole");
    LogLine("c");
    EXPECT_EQ(fake::ConsoleText(), kStarted + "        0: c\r\n");
}

struct EventCase {
    DWORD event;
    const char* text;  // null: nothing is logged
    int sleeps;
};

TEST(ConsoleControlHandler, LogsEachEventAndReportsItHandled) {
    StartRun(nullptr);
    const EventCase cases[] = {
        {CTRL_C_EVENT, "Console: CTRL+C received!", 0},
        {CTRL_BREAK_EVENT, "Console: CTRL+BREAK received!", 0},
        {CTRL_CLOSE_EVENT, "Console: Program being closed!", 1},
        {CTRL_LOGOFF_EVENT, "Console: User is logging off!", 1},
        {CTRL_SHUTDOWN_EVENT, "Console: System is shutting down!", 1},
        {3, nullptr, 0},
        {4, nullptr, 0},
        {7, nullptr, 0},
    };
    LogLine("start");
    for (const EventCase& c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.event));
        std::string before = fake::ReadTextFile(LogPath());
        int sleepsBefore = fake::SleepCount();
        uint64_t sleptBefore = fake::SleptMilliseconds();
        EXPECT_EQ(ConsoleControlHandler(c.event), TRUE);
        std::string added = fake::ReadTextFile(LogPath()).substr(before.size());
        if (c.text == nullptr) {
            EXPECT_EQ(added, "");
        } else {
            EXPECT_EQ(added.substr(11), std::string(c.text) + "\r\n");
        }
        EXPECT_EQ(fake::SleepCount() - sleepsBefore, c.sleeps);
        EXPECT_EQ(fake::SleptMilliseconds() - sleptBefore, 1000u * c.sleeps);
    }
    EXPECT_EQ(fake::CountCalls("FreeConsole"), 0) << "the handler neither closes the log nor the console";
}

}  // namespace
