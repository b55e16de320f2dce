// The shell: start-up, the window it asks for, exit codes, the timer dispatch with its busy flag,
// the missing simulator, and the orderly (twice-run) shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_console.h"
#include "fake_driver_table.h"
#include "fake_event.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_lock.h"
#include "fake_window.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_internal.h"
#include "shell/shell.h"
#include "shell_support.h"
#include "simlink/simlink.h"

using namespace shelltest;

namespace {

class Shell : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Write(kTwoDevices);
        fake::SetSimulatorWindowPresent(true);
        fake::SetHost(fake::AnswerBlocks);
    }
};

TEST_F(Shell, RegistersTheClassAndShowsItsWindowMinimizedAndInactive) {
    fake::PostAt(start_ + 300, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    const WNDCLASSA& c = fake::RegisteredClass();
    EXPECT_EQ(c.style, (UINT)(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(c.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(c.cbClsExtra, 0);
    EXPECT_EQ(c.cbWndExtra, 0);
    EXPECT_EQ(c.hInstance, (HINSTANCE)(uintptr_t)0x400000);
    EXPECT_EQ(c.hbrBackground, nullptr);
    EXPECT_STREQ(c.lpszMenuName, "Quillmere");
    EXPECT_STREQ(c.lpszClassName, "Quillmere");
    EXPECT_EQ(fake::CountCalls("LoadIconA(Quillmere)"), 1);
    // The system's arrow cursor (no module, IDC_ARROW); the journal spells pointers its own way.
    std::vector<std::string> cursors = fake::CallsStartingWith("LoadCursorA(");
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_TRUE(cursors[0].ends_with(",32512)")) << cursors[0];

    const fake::CreatedWindow& w = fake::LastCreatedWindow();
    EXPECT_EQ(w.exStyle, 0u);
    EXPECT_STREQ(w.className, "Quillmere");
    EXPECT_STREQ(w.title, "Quillmere");
    EXPECT_EQ(w.style, 0x20CF0000u);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, 200);
    EXPECT_EQ(w.height, 50);
    EXPECT_EQ(w.parent, nullptr);
    EXPECT_EQ(w.menu, nullptr);
    EXPECT_EQ(w.param, nullptr);

    EXPECT_EQ(BoxOwner, OwnWindow);
    EXPECT_EQ(fake::CountCalls("ShowWindow("), 1);
    EXPECT_EQ(fake::CallsStartingWith("ShowWindow(").at(0).substr(fake::CallsStartingWith("ShowWindow(").at(0).size() - 3),
              ",7)");
    // The configuration is loaded while the window is created, before both timers start.
    std::vector<std::string> calls = fake::Calls();
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].compare(0, prefix.size(), prefix) == 0) return (int)i;
        }
        return -1;
    };
    ASSERT_GE(at("GetFileAttributesA("), 0);
    EXPECT_LT(at("GetFileAttributesA("), at("SetTimer(1010,50)"));
    EXPECT_LT(at("SetTimer(1010,50)"), at("SetTimer(1020,1000)"));
    EXPECT_LT(at("SetTimer(1020,1000)"), at("ShowWindow("));
    // The error mode first of all, so that no system box about the driver's library (a damaged
    // file, a dependency missing) holds the program before the log says what went wrong.
    EXPECT_EQ(fake::CallsStartingWith("SetErrorMode("), std::vector<std::string>{"SetErrorMode(0x1)"});
    ASSERT_GE(at("LoadLibraryExA("), 0);
    EXPECT_EQ(at("SetErrorMode("), 0) << calls[0];
    EXPECT_LT(at("SetErrorMode("), at("LoadLibraryExA("));
}

TEST_F(Shell, ExitCodesWhenTheWindowCannotBeMade) {
    struct Case {
        const char* failing;
        int code;
        const char* beep;
    };
    const Case cases[] = {
        {"RegisterClassA", 1, "MessageBeep(0x30)"},
        {"CreateWindowExA", 2, "MessageBeep(0x40)"},
    };
    for (const Case& c : cases) {
        fake::ClearCalls();
        fake::FailCall(c.failing, ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(Run(), c.code);
        EXPECT_EQ(fake::CountCalls(c.beep), 1) << "exit code " << c.code;
        EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
        EXPECT_EQ(fake::CountCalls("CreateFileA("), 0) << "no log for exit code " << c.code;
    }
}

// While a box is up its modal loop delivers ticks; the hook plays three seconds of them.
int g_findsDuringBox = -1;
int g_loadsDuringBox = -1;
void PumpThreeSeconds() {
    int finds = fake::CountCalls("FindWindowExA(");
    int loads = fake::CountCalls("GetFileAttributesA(");
    fake::PumpFor(3000);
    g_findsDuringBox = fake::CountCalls("FindWindowExA(") - finds;
    g_loadsDuringBox = fake::CountCalls("GetFileAttributesA(") - loads;
}

TEST_F(Shell, NoSimulatorShowsOneBoxAndEndsWithCodeZero) {
    fake::SetSimulatorWindowPresent(false);
    fake::SetMessageBoxHook(PumpThreeSeconds);
    EXPECT_EQ(Run(), 0);

    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(",Error: Not able to find FS: please run it first,Quillmere Error,0x40030)"), std::string::npos)
        << boxes[0];
    EXPECT_EQ(g_findsDuringBox, 0);  // the ticks during the box did nothing
    EXPECT_EQ(g_loadsDuringBox, 0);
    std::vector<std::string> finds = fake::CallsStartingWith("FindWindowExA(");
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_NE(finds[0].find(",FS98MAIN,"), std::string::npos) << finds[0];
    EXPECT_EQ(fake::AllDriverCalls(), 0);
    EXPECT_FALSE(fake::WindowExists(OwnWindow));
    EXPECT_EQ(fake::CountCalls("PostQuitMessage(0)"), 1);
    EXPECT_NE(Log().find("Error: Not able to find FS: please run it first\r\n"), std::string::npos);
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
}

TEST_F(Shell, CloseRelinquishesEachDeviceTwiceAndClosesTheLogOnce) {
    fake::PostAt(start_ + 1000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    EXPECT_GT(fake::DriverCallCount("UpdateVJD"), 10);  // it fed the devices meanwhile
    std::vector<std::string> relinquished = fake::CallsStartingWith("RelinquishVJD(");
    std::vector<std::string> expected = {"RelinquishVJD(1)", "RelinquishVJD(3)", "RelinquishVJD(1)",
                                         "RelinquishVJD(3)"};
    EXPECT_EQ(relinquished, expected);
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
    EXPECT_EQ(fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews(), 0);
    EXPECT_FALSE(fake::ConsoleIsOpen());
    EXPECT_FALSE(fake::WindowExists(OwnWindow));
}

// Log-off and shut-down: the session's end is agreed to, and when it comes the program ends as a
// close ends it; a session that does not end (wParam FALSE) changes nothing.
TEST_F(Shell, TheSessionsEndShutsDownAsACloseDoes) {
    EXPECT_EQ(MainWindowProc(nullptr, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(fake::CountCalls("RelinquishVJD("), 0) << "agreeing to end changes nothing";
    fake::PostAt(start_ + 500, WM_ENDSESSION, FALSE);
    fake::PostAt(start_ + 1000, WM_ENDSESSION, TRUE);
    fake::SetRunLimit(start_ + 5000);
    EXPECT_EQ(Run(), 0) << "ended by itself, not by the run limit (99)";

    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD("),
              (std::vector<std::string>{"RelinquishVJD(1)", "RelinquishVJD(3)", "RelinquishVJD(1)", "RelinquishVJD(3)"}));
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
    EXPECT_EQ(fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews(), 0);
    EXPECT_FALSE(fake::WindowExists(OwnWindow));
    EXPECT_LT(fake::Now() - start_, 1100u) << "it ended at the session's end, not later";
}

// The console closed (its close button, End Task): the system runs the handler on a thread of
// its own and ends the process once it returns. What the program gives back must be given back
// by then. The fakes run one thread: the handler acts at a set time, and the window thread runs
// during its wait through the wait hook.
struct AtHandlerReturn {
    BOOL result = FALSE;
    bool logClosed = false;      // the closing banner written
    bool devicesHeld = true;     // device 1 or 3 still acquired
    int atoms = -1;              // global atoms still held
    bool lockHeldInWait = true;  // the log's lock held while the handler waited
} g_atReturn;

void CloseTheConsole() {
    g_atReturn.result = ConsoleControlHandler(CTRL_CLOSE_EVENT);
    std::string log = fake::ReadTextFile(fake::TempPath("Quillmere") + ".log");
    g_atReturn.logClosed = log.find("Log file closed") != std::string::npos;
    g_atReturn.devicesHeld = fake::DeviceStatus(1) == 0 || fake::DeviceStatus(3) == 0;
    g_atReturn.atoms = fake::LiveAtoms();
}

void WindowThreadRuns(uint32_t) {
    g_atReturn.lockHeldInWait = fake::LockHeld();
    fake::PumpFor(50);
}

void WindowThreadStuck(uint32_t) { g_atReturn.lockHeldInWait = fake::LockHeld(); }

TEST_F(Shell, ClosingTheConsoleEndsTheProgramBeforeTheHandlerReturns) {
    fake::SetWaitHook(WindowThreadRuns);
    fake::RunAt(start_ + 1000, CloseTheConsole);
    EXPECT_EQ(Run(), 0) << "ended by itself, not by the run limit (99)";

    EXPECT_EQ(g_atReturn.result, TRUE);
    EXPECT_TRUE(g_atReturn.logClosed);
    EXPECT_FALSE(g_atReturn.devicesHeld);
    EXPECT_EQ(g_atReturn.atoms, 0);
    EXPECT_FALSE(g_atReturn.lockHeldInWait) << "the shutdown logs: a lock held across the wait would deadlock";
    ASSERT_EQ(fake::Waits().size(), 1u);
    EXPECT_TRUE(fake::Waits()[0].signalled);
    EXPECT_LT(fake::Waits()[0].waited, fake::Waits()[0].timeout) << "it returned once the end was done";
    std::string log = Log();
    size_t closing = log.find("Console: Program being closed!");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_LT(closing, log.find("Log file closed"));
    EXPECT_EQ(Occurrences(log, "Log file closed"), 1);
    EXPECT_EQ(fake::CountCalls("Sleep(1000)"), 0) << "the wait takes the place of the pause";
}

TEST_F(Shell, AStuckWindowThreadKeepsTheHandlerNoLongerThanItsBound) {
    // The window thread does not run during the wait (a send to a frozen simulator, say).
    fake::SetWaitHook(WindowThreadStuck);
    fake::RunAt(start_ + 1000, CloseTheConsole);
    fake::SetRunLimit(start_ + 20000);
    Run();

    EXPECT_EQ(g_atReturn.result, TRUE);
    EXPECT_FALSE(g_atReturn.lockHeldInWait);
    ASSERT_EQ(fake::Waits().size(), 1u);
    EXPECT_FALSE(fake::Waits()[0].signalled);
    // The system ends a handler's process 5 seconds after a close (the hung-program time-out).
    EXPECT_LE(fake::Waits()[0].timeout, 4500u);
    EXPECT_EQ(fake::Waits()[0].waited, fake::Waits()[0].timeout);
}

TEST_F(Shell, ClosingTheConsoleWhileABoxIsUpStillEndsInTime) {
    // The box's modal loop is the window thread's only loop: the close comes through it.
    fake::SetSimulatorWindowPresent(false);
    fake::SetMessageBoxHook(PumpThreeSeconds);
    fake::SetWaitHook(WindowThreadRuns);
    fake::RunAt(start_ + 1000, CloseTheConsole);
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 1);
    EXPECT_TRUE(g_atReturn.logClosed) << "given back at once, inside the box";
    ASSERT_EQ(fake::Waits().size(), 1u);
    EXPECT_TRUE(fake::Waits()[0].signalled);
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
}

// The ordinary close: WM_CLOSE's shutdown saves the console's place and closes it, the closing
// banner opens a console of its own that shows it, and WinMain's shutdown saves that console's
// place and closes it in turn.
const std::string kConsoleStarted = "Console Started ...\r\n\r\n";
const std::string kClosedBanner = "********* \"Quillmere\" Log file closed *********\r\n";

size_t g_closeArrived = SIZE_MAX;  // journal entries when WM_CLOSE was dispatched
void NoteClose(const MSG& message) {
    if (message.message == WM_CLOSE) g_closeArrived = fake::Calls().size();
}

TEST_F(Shell, AnOrdinaryCloseShowsItsBannerInAConsoleOfItsOwnThenClosesIt) {
    fake::SetDispatchHook(NoteClose);
    fake::PostAt(start_ + 1000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    ASSERT_NE(g_closeArrived, SIZE_MAX);
    std::vector<std::string> consoleCalls;
    for (size_t i = g_closeArrived; i < fake::Calls().size(); ++i) {
        const std::string& call = fake::Calls()[i];
        for (const char* name : {"AllocConsole", "FreeConsole", "MoveWindow", "WritePrivateProfileStringA"}) {
            if (call.rfind(name, 0) == 0) consoleCalls.push_back(call);
        }
    }
    const std::string place = "WritePrivateProfileStringA(Logging,ConsoleWindow,100,100,700,400)";
    const std::string topMost = "WritePrivateProfileStringA(Logging,ConsoleWindowTopMost,No)";
    EXPECT_EQ(consoleCalls, (std::vector<std::string>{place, topMost, "FreeConsole()", "AllocConsole() -> 1",
                                                      "MoveWindow(console,100,100,600,300,1)", place, topMost,
                                                      "FreeConsole()"}));
    EXPECT_EQ(fake::ConsoleText(), kConsoleStarted + kClosedBanner) << "the banner's console showed the banner";
    EXPECT_FALSE(fake::ConsoleIsOpen());
    EXPECT_EQ(fake::ConsolesOpened(), 2);
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
}

// The session's end and the console's close: once the program has answered (WM_ENDSESSION
// returned; the console handler's event set, after which the handler returns), the system may end
// the process at any moment. So everything that writes comes before that moment: the console's
// place saved, the closing banner written (to the log file alone: no console is opened for it),
// the devices given back; after it, nothing that a cut would leave half done. Each row ends the
// program one way, with or without a box up (the host answers 0, and the box's modal loop is the
// window thread's loop when the end comes).
struct EndCase {
    const char* name;
    bool consoleClose;  // the console's close; otherwise the session's end
    bool boxUp;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

struct PointOfNoReturn {
    size_t endBegan = SIZE_MAX;  // journal entries when the system told the program
    size_t reached = SIZE_MAX;   // journal entries when the program answered
    std::string log, ini;        // the files' bytes at the answer
} g_point;

std::string ShellLogPath() { return fake::TempPath("Quillmere") + ".log"; }
std::string ShellIniPath() { return fake::TempPath("Quillmere") + ".ini"; }

void NoteAnswer() {
    if (g_point.reached != SIZE_MAX) return;
    g_point.reached = fake::Calls().size();
    g_point.log = fake::ReadTextFile(ShellLogPath());
    g_point.ini = fake::ReadTextFile(ShellIniPath());
}

void AnswerOnSetEvent(HANDLE) { NoteAnswer(); }

// The system sends both messages to the window, on the window's thread, while that thread waits
// for its next message (in the message loop or in a box's).
void EndTheSession() {
    g_point.endBegan = fake::Calls().size();
    EXPECT_EQ(MainWindowProc(OwnWindow, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(MainWindowProc(OwnWindow, WM_ENDSESSION, TRUE, 0), 0);
    NoteAnswer();
}

void CloseTheConsoleNow() {
    g_point.endBegan = fake::Calls().size();
    EXPECT_EQ(ConsoleControlHandler(CTRL_CLOSE_EVENT), TRUE);
}

void PumpBoxThreeSeconds() { fake::PumpFor(3000); }

class EndWithoutAnswerLeftBehind : public testing::TestWithParam<EndCase> {
  protected:
    void SetUp() override {
        base_ = fake::TempPath("Quillmere");
        fake::SetModulePath(base_ + ".exe");
        fake::WriteTextFile(base_ + ".ini", "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Joystick3]\nBtns1=3010,4\n");
        fake::SetSimulatorWindowPresent(true);
        start_ = fake::Now();
    }
    int Run() { return WinMain((HINSTANCE)(uintptr_t)0x400000, nullptr, (LPSTR) "", 1); }
    std::string base_;
    uint32_t start_ = 0;
};

TEST_P(EndWithoutAnswerLeftBehind, WritesEverythingBeforeItsAnswerAndOpensNoConsole) {
    const EndCase& c = GetParam();
    fake::SetHost(c.boxUp ? fake::AnswerZero : fake::AnswerBlocks);
    if (c.boxUp) fake::SetMessageBoxHook(PumpBoxThreeSeconds);
    fake::SetWaitHook(WindowThreadRuns);
    fake::SetSetEventHook(AnswerOnSetEvent);
    fake::RunAt(start_ + 1000, c.consoleClose ? CloseTheConsoleNow : EndTheSession);
    fake::SetRunLimit(start_ + 20000);
    EXPECT_EQ(Run(), 0) << "ended by itself, not by the run limit (99)";

    ASSERT_NE(g_point.endBegan, SIZE_MAX) << "the end never came";
    ASSERT_NE(g_point.reached, SIZE_MAX) << "the program never answered";
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), c.boxUp ? 1 : 0);
    const std::vector<std::string>& calls = fake::Calls();

    // By the answer: the banner in the log file, the console's place in the configuration, the
    // devices given back (twice, as a close gives them back).
    EXPECT_TRUE(g_point.log.ends_with(kClosedBanner)) << g_point.log;
    EXPECT_NE(g_point.ini.find("ConsoleWindow=100,100,700,400\r\n"), std::string::npos) << g_point.ini;
    std::vector<std::string> relinquished;
    for (size_t i = 0; i < g_point.reached; ++i) {
        if (calls[i].rfind("RelinquishVJD(", 0) == 0) relinquished.push_back(calls[i]);
    }
    EXPECT_EQ(relinquished, (std::vector<std::string>{"RelinquishVJD(1)", "RelinquishVJD(3)", "RelinquishVJD(1)",
                                                      "RelinquishVJD(3)"}));

    // From the end on, no console opened; after the answer, nothing written or given back.
    for (size_t i = g_point.endBegan; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].rfind("AllocConsole", 0), 0u) << "entry " << i << " after the end began: " << calls[i];
    }
    static const char* const kCutShort[] = {"WritePrivateProfileStringA", "AllocConsole", "FreeConsole",
                                            "CreateFileA", "WriteFile", "SetConsole", "MoveWindow",
                                            "RelinquishVJD", "GlobalDeleteAtom", "UnmapViewOfFile", "timeEndPeriod"};
    for (size_t i = g_point.reached; i < calls.size(); ++i) {
        for (const char* name : kCutShort) {
            EXPECT_NE(calls[i].rfind(name, 0), 0u) << "entry " << i << " after the answer: " << calls[i];
        }
    }
    EXPECT_EQ(fake::ReadTextFile(ShellLogPath()), g_point.log) << "the log changed after the answer";
    EXPECT_EQ(fake::ReadTextFile(ShellIniPath()), g_point.ini) << "the configuration changed after the answer";
    EXPECT_EQ(fake::ConsolesOpened(), 1) << "the log's console alone";
    EXPECT_FALSE(fake::ConsoleIsOpen());
    EXPECT_EQ(Occurrences(g_point.log, "Log file closed"), 1);
}

const EndCase kEndCases[] = {
    {"SessionEnd", false, false},
    {"SessionEndDuringABox", false, true},
    {"ConsoleClose", true, false},
    {"ConsoleCloseDuringABox", true, true},
};

INSTANTIATE_TEST_SUITE_P(Ends, EndWithoutAnswerLeftBehind, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Serves blocks as the stand-in host would, noting how many acquisition passes (one vJoyEnabled
// per configured device each) had run when the first exchange came.
int g_passCallsAtFirstExchange = -1;
LRESULT NotingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    if (g_passCallsAtFirstExchange < 0) g_passCallsAtFirstExchange = fake::DriverCallCount("vJoyEnabled");
    return fake::AnswerBlocks(view, timeout, answer);
}

TEST_F(Shell, ThePassThatOpensTheLinkReadsThroughIt) {
    // Each tick opens the link before its acquisition pass, so the pass of the tick whose opening
    // succeeds already reads the simulator: after three failed openings, the fourth pass.
    fake::FailCall("CreateFileMappingA", ERROR_ACCESS_DENIED, 1, 3);
    fake::SetHost(NotingHost);
    fake::PostAt(start_ + 1000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);
    int failures = Occurrences(Log(), "Error 5 reported: Can't create file mapping");
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(g_passCallsAtFirstExchange, 2 * (failures + 1)) << "two configured devices per pass";
}

TEST_F(Shell, AFailedMessageQueueEndsTheProgramAsACloseDoes) {
    // The 40th wait for a message fails: the devices have been fed by then, and the log is open.
    fake::FailCall("GetMessageA", ERROR_INVALID_HANDLE, 40);
    EXPECT_EQ(Run(), 0);
    EXPECT_GT(fake::DriverCallCount("UpdateVJD"), 0);
    std::vector<std::string> relinquished = fake::CallsStartingWith("RelinquishVJD(");
    std::vector<std::string> expected = {"RelinquishVJD(1)", "RelinquishVJD(3)", "RelinquishVJD(1)",
                                         "RelinquishVJD(3)"};
    EXPECT_EQ(relinquished, expected);
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
    EXPECT_FALSE(fake::ConsoleIsOpen());
    EXPECT_FALSE(fake::WindowExists(OwnWindow));
    EXPECT_EQ(fake::LiveTimers(), 0);
}

// The hook sees the busy flag at the moment the configuration load begins.
int g_busyAtLoad = -1;
void NoteBusyFlag() { g_busyAtLoad = BusyFlag; }

TEST_F(Shell, AnyTimerButThePollTimerIsAReloadTickUnderTheBusyFlag) {
    fake::SetSimulatorWindowPresent(true);
    HWND window = (HWND)(uintptr_t)0x77;
    fake::SetFileAttributesHook(NoteBusyFlag);
    const UINT_PTR reloadIds[] = {kReloadTimerId, 0, 7, 1011, 0xFFFF};
    for (UINT_PTR id : reloadIds) {
        g_busyAtLoad = -1;
        fake::ClearCalls();
        MainWindowProc(window, WM_TIMER, id, 0);
        EXPECT_EQ(g_busyAtLoad, 1) << "timer id " << id;
        EXPECT_EQ(BusyFlag, 0) << "timer id " << id;
        EXPECT_EQ(fake::CountCalls("FindWindowExA("), 0) << "timer id " << id;
    }
    // The poll tick does not reload; it looks for the simulator and feeds.
    fake::ClearCalls();
    MainWindowProc(window, WM_TIMER, kPollTimerId, 0);
    EXPECT_EQ(fake::CountCalls("GetFileAttributesA("), 0);
    EXPECT_EQ(fake::CountCalls("FindWindowExA("), 1);
    EXPECT_EQ(SimulatorWindow, fake::SimulatorWindowHandle());
}

TEST_F(Shell, TicksWhileTheBusyFlagIsSetDoNothing) {
    HWND window = (HWND)(uintptr_t)0x77;
    BusyFlag = 1;
    MainWindowProc(window, WM_TIMER, kPollTimerId, 0);
    MainWindowProc(window, WM_TIMER, kReloadTimerId, 0);
    EXPECT_TRUE(fake::Calls().empty()) << fake::Calls().front();
    EXPECT_EQ(BusyFlag, 1);
}

// A box raised inside a feeding tick (the host answers 0): ticks during it do nothing, and a
// close that arrives during it is held until the tick is over.
int g_updatesDuringBox = -1;
int g_relinquishedDuringBox = -1;
void PumpAndClose() {
    if (g_updatesDuringBox >= 0) return;  // only the first box
    int updates = fake::DriverCallCount("UpdateVJD");
    fake::PumpFor(1000);
    MainWindowProc(OwnWindow, WM_CLOSE, 0, 0);
    fake::PumpFor(200);
    g_updatesDuringBox = fake::DriverCallCount("UpdateVJD") - updates;
    g_relinquishedDuringBox = fake::DriverCallCount("RelinquishVJD");
}

TEST_F(Shell, CloseDuringABoxIsCarriedOutWhenTheTickEnds) {
    fake::SetHost(fake::AnswerZero);
    fake::SetMessageBoxHook(PumpAndClose);
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(g_updatesDuringBox, 0);
    EXPECT_EQ(g_relinquishedDuringBox, 0);
    // The interrupted tick finished feeding before the close ran.
    std::vector<std::string> calls = fake::Calls();
    int lastUpdate = -1, firstRelinquish = -1;
    for (int i = 0; i < (int)calls.size(); ++i) {
        if (calls[i].rfind("UpdateVJD(", 0) == 0) lastUpdate = i;
        if (firstRelinquish < 0 && calls[i].rfind("RelinquishVJD(", 0) == 0) firstRelinquish = i;
    }
    EXPECT_GE(lastUpdate, 0);
    EXPECT_LT(lastUpdate, firstRelinquish);
    EXPECT_EQ(fake::DriverCallCount("RelinquishVJD"), 4);
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
    EXPECT_EQ(Occurrences(Log(), "IPC message failure: not correct KAVORN installation?"), 1);
}

}  // namespace
