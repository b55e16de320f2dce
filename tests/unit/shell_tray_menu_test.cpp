// The tray icon's menu: opened by a right click as TrackPopupMenu's documentation asks (the owner
// in the foreground first, a message posted after), its items, and what each command does: the
// console hidden and shown again (the log and the console's text go on), the log, the
// configuration and the folder opened by full path, the configuration checked by the checker
// beside the program (its report opened once it has ended, the feed going on meanwhile), the
// orderly close. A console that is a terminal's tab, or none at all, gets no Show/Hide item.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_console.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_job.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_menu.h"
#include "fake_shell.h"
#include "fake_tray.h"
#include "fake_window.h"
#include "log/log.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"

using namespace shelltest;

namespace {

const char kTrayOn[] = "[Options]\nTrayIcon=Yes\n";

int IndexOf(const std::string& prefix, size_t from = 0) {
    const std::vector<std::string>& calls = fake::Calls();
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return (int)i;
    }
    return -1;
}

std::string Describe(const std::vector<fake::MenuItem>& menu) {
    std::string out;
    for (const fake::MenuItem& item : menu) {
        out += item.separator ? std::string("----") : item.text + (item.grayed ? " (grayed)" : "");
        out += "\n";
    }
    return out;
}

void RightClick() { fake::ClickTrayIcon(OwnWindow, kTrayIconId, WM_RBUTTONUP); }

// Where WM_NULL reached the window, in journal entries.
std::vector<size_t> g_nullsAt;
void NoteNull(const MSG& message) {
    if (message.message == WM_NULL && message.hwnd == OwnWindow) g_nullsAt.push_back(fake::Calls().size());
}

class Menu : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        fake::SetSimulatorWindowPresent(true);
        fake::SetHost(fake::AnswerBlocks);
        fake::SetDispatchHook(NoteNull);
        Write(std::string(kTwoDevices) + kTrayOn);
    }
    std::string Folder() { return base_.substr(0, base_.rfind('/') + 1); }
    // Right-clicks the icon at |after| ms, the user doing |choice| there, and closes the program
    // at |closeAfter|.
    int RunWithClick(uint32_t after, const char* choice, uint32_t closeAfter = 2000) {
        fake::ChooseMenuItem(choice);
        fake::RunAt(start_ + after, RightClick);
        fake::PostAt(start_ + closeAfter, WM_CLOSE);
        return Run();
    }
};

// --- the menu itself ---

struct DropCase {
    const char* name;
    bool dropRight;
    UINT align;
};
void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }
const DropCase kDropCases[] = {{"DropsRight", false, TPM_LEFTALIGN}, {"DropsLeft", true, TPM_RIGHTALIGN}};

class Opening : public Menu, public testing::WithParamInterface<DropCase> {};

TEST_P(Opening, IsAsTheDocumentationAsksAndChangesNothingWhenDismissed) {
    const DropCase& c = GetParam();
    fake::SetMenuDropRight(c.dropRight);
    fake::SetCursorPoint(1210, 1000);
    EXPECT_EQ(RunWithClick(1000, nullptr), 0);

    ASSERT_EQ(fake::MenusShown(), 1);
    const std::vector<fake::MenuItem> expected = {
        {"&Hide console", 0, false, false}, {"", 0, false, true},
        {"Open &log", 0, false, false},     {"Open &configuration", 0, false, false},
        {"Open &folder", 0, false, false},  {"Chec&k configuration", 0, false, false},
        {"Live &values", 0, false, false},  {"", 0, false, true},
        {"E&xit", 0, false, false},
    };
    const std::vector<fake::MenuItem>& menu = fake::LastMenuShown();
    ASSERT_EQ(menu.size(), expected.size()) << Describe(menu);
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].text, expected[i].text) << "item " << i;
        EXPECT_EQ(menu[i].grayed, expected[i].grayed) << "item " << i;
        EXPECT_EQ(menu[i].separator, expected[i].separator) << "item " << i;
    }

    // The owner in the foreground before the menu, at the cursor, the command returned; a message
    // posted to the owner after it; the menu destroyed.
    int foreground = IndexOf("SetForegroundWindow(");
    int tracked = IndexOf("TrackPopupMenu(");
    ASSERT_GE(foreground, 0);
    EXPECT_LT(foreground, tracked);
    EXPECT_TRUE(fake::LastMenuOwnerInForeground());
    char call[160];
    snprintf(call, sizeof call, "TrackPopupMenu(0x3e00,0x%X,1210,1000,%p) foreground=1",
             (unsigned)(c.align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY), (void*)OwnWindow);
    EXPECT_EQ(fake::Calls()[(size_t)tracked], call);
    ASSERT_EQ(g_nullsAt.size(), 1u) << "no WM_NULL after the menu";
    EXPECT_GT(g_nullsAt[0], (size_t)tracked);
    EXPECT_EQ(fake::CountCalls("DestroyMenu(0x3e00)"), 1);

    for (const char* nothing : {"ShellExecuteA(", "CreateProcessA(", "CoInitializeEx(", "ShowWindow(0xc0450"}) {
        EXPECT_EQ(fake::CountCalls(nothing), 0) << nothing;
    }
    EXPECT_EQ(fake::CountCalls("RelinquishVJD("), 4) << "ended by the close, not by the menu";
}

INSTANTIATE_TEST_SUITE_P(Drop, Opening, testing::ValuesIn(kDropCases),
                         [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// The release of either button opens it (the keyboard's menu key sends the right one's);
// WM_CONTEXTMENU, which a newer icon version sends, does too; a button going down does not. Each
// click is marked in the journal.
void Click(UINT message) {
    fake::Record("click 0x%X", message);
    fake::ClickTrayIcon(OwnWindow, kTrayIconId, message);
}
void ClickRightDown() { Click(WM_RBUTTONDOWN); }
void ClickLeftUp() { Click(WM_LBUTTONUP); }
void ClickRightUp() { Click(WM_RBUTTONUP); }
void ClickContextMenu() { Click(WM_CONTEXTMENU); }

TEST_F(Menu, OpensForEitherButtonsRelease) {
    const struct {
        void (*click)();
        UINT message;
        bool opens;
    } cases[] = {{ClickRightDown, WM_RBUTTONDOWN, false},
                 {ClickLeftUp, WM_LBUTTONUP, true},
                 {ClickRightUp, WM_RBUTTONUP, true},
                 {ClickContextMenu, WM_CONTEXTMENU, true}};
    uint32_t at = 500;
    for (const auto& c : cases) fake::RunAt(start_ + (at += 300), c.click);
    fake::PostAt(start_ + 2000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    for (const auto& c : cases) {
        char mark[32];
        snprintf(mark, sizeof mark, "click 0x%X", c.message);
        int clicked = IndexOf(mark);
        ASSERT_GE(clicked, 0) << mark;
        int nextClick = IndexOf("click ", (size_t)clicked + 1);
        int menu = IndexOf("TrackPopupMenu(", (size_t)clicked);
        bool opened = menu >= 0 && (nextClick < 0 || menu < nextClick);
        EXPECT_EQ(opened, c.opens) << mark;
    }
    EXPECT_EQ(fake::MenusShown(), 3);
}

// A second click while the menu is up opens no second menu over it.
void ClickAgainWhileUp() {
    RightClick();
    fake::PumpFor(200);
}

TEST_F(Menu, ASecondClickWhileItIsUpOpensNoOther) {
    fake::SetMenuHook(ClickAgainWhileUp);
    EXPECT_EQ(RunWithClick(1000, nullptr), 0);
    EXPECT_EQ(fake::MenusShown(), 1);
}

// --- the commands that open a file or the folder ---

struct OpenCase {
    const char* name;
    const char* choice;
    const char* ending;  // after the base name; null: the folder
};
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }
const OpenCase kOpenCases[] = {
    {"Log", "Open log", ".log"},
    {"Configuration", "Open configuration", ".ini"},
    {"Folder", "Open folder", nullptr},
};

class Opens : public Menu, public testing::WithParamInterface<OpenCase> {};

TEST_P(Opens, ByFullPathWithTheShellsOpenAfterCom) {
    const OpenCase& c = GetParam();
    EXPECT_EQ(RunWithClick(1000, c.choice), 0);

    std::string path = c.ending != nullptr ? base_ + c.ending : Folder();
    char call[600];
    snprintf(call, sizeof call, "ShellExecuteA(%p,open,%s,(null),(null),%d) com=1 = 42", (void*)OwnWindow, path.c_str(),
             SW_SHOWNORMAL);
    EXPECT_EQ(fake::CallsStartingWith("ShellExecuteA("), std::vector<std::string>{call});
    EXPECT_EQ(fake::ShellOpened(), std::vector<std::string>{"open " + path});
    // The single-threaded apartment the shell's documentation asks for, taken before and given
    // back at the end.
    EXPECT_EQ(fake::CallsStartingWith("CoInitializeEx("), std::vector<std::string>{"CoInitializeEx(0x6)"});
    EXPECT_LT(IndexOf("CoInitializeEx("), IndexOf("ShellExecuteA("));
    EXPECT_EQ(fake::CountCalls("CoUninitialize()"), 1);
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
}

INSTANTIATE_TEST_SUITE_P(Command, Opens, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

int g_updatesAtBox = -1;
void NoteUpdatesAtBox() { g_updatesAtBox = fake::DriverCallCount("UpdateVJD"); }

TEST_F(Menu, AFileTheShellCannotOpenIsSaidInABoxAndTheLogWhileTheFeedGoesOn) {
    fake::FailShellExecute(31);  // SE_ERR_NOASSOC
    fake::SetMessageBoxHook(NoteUpdatesAtBox);
    EXPECT_EQ(RunWithClick(1000, "Open log"), 0);

    std::string text = "Could not open " + base_ + ".log: no program is set to open such a file (error 31)";
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("," + text + ",Quillmere Error,"), std::string::npos) << boxes[0];
    EXPECT_EQ(Occurrences(Log(), ": " + text + "\r\n"), 1) << Log();
    ASSERT_GE(g_updatesAtBox, 0);
    EXPECT_GT(fake::DriverCallCount("UpdateVJD"), g_updatesAtBox + 10) << "the feed stopped after the failure";
}

// A file that is not there is grayed: LogConsole=No writes no log.
TEST_F(Menu, ALogThatIsNotThereIsGrayed) {
    Write(std::string(kTwoDevices) + "[Logging]\nLogConsole=No\n" + kTrayOn);
    EXPECT_EQ(RunWithClick(1000, "Open log"), 0);
    const std::vector<fake::MenuItem>& menu = fake::LastMenuShown();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu[0].text, "Open &log") << "no console, no Show/Hide item:\n" << Describe(menu);
    EXPECT_TRUE(menu[0].grayed);
    EXPECT_EQ(fake::CountCalls("ShellExecuteA("), 0) << "a grayed item was carried out";
}

// --- the console ---

// The console's bytes at the moments of the run the test looks at.
uint64_t g_bytesAtHide = 0, g_bytesAtShow = 0;
bool g_hiddenBetween = false;
void ChangeValuesAndLook() {
    int16_t x = 1234;
    memcpy(fake::OffsetSpace() + 0x3000, &x, sizeof x);
    g_bytesAtHide = fake::ConsoleBytesWritten();
    g_hiddenBetween = fake::ConsoleWindowHidden();
}
void ClickToShow() {
    g_bytesAtShow = fake::ConsoleBytesWritten();
    fake::ChooseMenuItem("Show console");
    RightClick();
}

TEST_F(Menu, HidingTheConsoleHidesItsWindowAloneAndShowingBringsItBack) {
    fake::RunAt(start_ + 1500, ChangeValuesAndLook);  // a change to log while it is hidden
    fake::RunAt(start_ + 2000, ClickToShow);
    EXPECT_EQ(RunWithClick(1000, "Hide console", 3000), 0);

    EXPECT_TRUE(g_hiddenBetween);
    EXPECT_GT(g_bytesAtShow, g_bytesAtHide) << "the change line did not reach the hidden console";
    EXPECT_NE(Log().find("Joy 1: X = "), std::string::npos);
    ASSERT_EQ(fake::MenusShown(), 2);
    EXPECT_EQ(fake::LastMenuShown()[0].text, "&Show console") << Describe(fake::LastMenuShown());
    std::vector<std::string> shows = fake::CallsStartingWith("ShowWindow(0xc0450");
    EXPECT_EQ(shows, (std::vector<std::string>{"ShowWindow(0xc0450," + std::to_string(SW_HIDE) + ")",
                                               "ShowWindow(0xc0450," + std::to_string(SW_SHOW) + ")"}));
    EXPECT_FALSE(fake::ConsoleWindowHidden());
}

// A console hidden at the end is still the user's console: its place is saved as it closes. The
// session's end opens no console for the closing banner, so the hidden one's is the only save.
void EndTheSession() {
    MainWindowProc(OwnWindow, WM_QUERYENDSESSION, 0, 0);
    MainWindowProc(OwnWindow, WM_ENDSESSION, TRUE, 0);
}

TEST_F(Menu, AHiddenConsolesPlaceIsSavedAsItCloses) {
    fake::SetConsoleRect(RECT{40, 50, 940, 650});
    fake::ChooseMenuItem("Hide console");
    fake::RunAt(start_ + 1000, RightClick);
    fake::RunAt(start_ + 1500, EndTheSession);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake::ConsolesOpened(), 1);
    EXPECT_EQ(fake::CallsStartingWith("WritePrivateProfileStringA(Logging,ConsoleWindow,"),
              std::vector<std::string>{"WritePrivateProfileStringA(Logging,ConsoleWindow,40,50,940,650)"});
}

struct ConsoleCase {
    const char* name;
    bool pseudo;
    bool shown;
};
void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }
const ConsoleCase kTerminalCases[] = {
    {"TerminalTabShown", true, true},     // current console hosts show the stand-in window
    {"TerminalTabNotShown", true, false},  // older ones never do
};

class InATerminal : public Menu, public testing::WithParamInterface<ConsoleCase> {};

TEST_P(InATerminal, TheMenuOffersNoShowOrHide) {
    const ConsoleCase& c = GetParam();
    fake::SetPseudoConsole(c.pseudo, c.shown);
    EXPECT_EQ(RunWithClick(1000, "Hide console"), 0);
    const std::vector<fake::MenuItem>& menu = fake::LastMenuShown();
    ASSERT_EQ(menu.size(), 7u) << Describe(menu);
    EXPECT_EQ(menu[0].text, "Open &log");
    for (const fake::MenuItem& item : menu) EXPECT_EQ(item.text.find("console"), std::string::npos) << item.text;
    EXPECT_EQ(fake::CountCalls("ShowWindow(0xc0450"), 0);
}

INSTANTIATE_TEST_SUITE_P(Console, InATerminal, testing::ValuesIn(kTerminalCases),
                         [](const testing::TestParamInfo<ConsoleCase>& info) { return std::string(info.param.name); });

// --- checking the configuration ---

const char kReport[] = "Checking Quillmere.ini\n\nSummary\n  exit code 1\n";

class Check : public Menu {
  protected:
    void SetUp() override {
        Menu::SetUp();
        // A folder whose name holds a space: the command line must quote both paths.
        base_ = PlaceProgram((std::string(kTwoDevices) + kTrayOn).c_str(), "my programs");
        start_ = fake::Now();
    }
    std::string Checker() { return Folder() + "quillmere-check.exe"; }
    void PlaceChecker() { fake::WriteTextFile(Checker(), "MZ"); }
};

int g_updatesAtCheckStart = -1;
void NoteCheckStart() {
    if (g_updatesAtCheckStart < 0 && fake::CountCalls("CreateProcessA(") > 0) {
        g_updatesAtCheckStart = fake::DriverCallCount("UpdateVJD");
    }
}
void NoteCheckStartAt(const MSG&) { NoteCheckStart(); }
void LookAtTheMenuWhileChecking() {
    fake::ChooseMenuItem(nullptr);
    RightClick();
}

TEST_F(Check, RunsTheCheckerBesideTheProgramHiddenAndOpensItsReportOnceItEnded) {
    PlaceChecker();
    fake::SetChildRun(kReport, 400, 1);
    fake::SetDispatchHook(NoteCheckStartAt);
    fake::RunAt(start_ + 1200, LookAtTheMenuWhileChecking);
    // Another handle of the program's that a child could inherit: the checker gets none but the
    // report's.
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::string other = Folder() + "other.dat";
    HANDLE otherHandle = CreateFileA(other.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(otherHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunWithClick(1000, "Check configuration"), 0);
    CloseHandle(otherHandle);

    // Its full path, never searched for; the two paths quoted; the report file as its standard
    // output and error, handed on by inheritance, alone; no console window; hidden; started
    // suspended, put in a job that ends it when closed, and only then let run.
    ASSERT_EQ(fake::ChildrenStarted().size(), 1u);
    const fake::ChildProcess& child = fake::ChildrenStarted()[0];
    EXPECT_EQ(child.application, Checker());
    EXPECT_EQ(child.commandLine, "\"" + Checker() + "\" \"" + base_ + ".ini\"");
    EXPECT_TRUE(child.inheritHandles);
    EXPECT_EQ(child.inherited, std::vector<std::string>{base_ + "-check.txt"});
    EXPECT_EQ(child.creationFlags, (DWORD)(CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT));
    EXPECT_FALSE(child.suspended) << "never resumed";
    EXPECT_EQ(fake::CountCalls("job 0 kills its processes on close: 1"), 1);
    int created = IndexOf("CreateProcessA(");
    int assigned = IndexOf("AssignProcessToJobObject(job 0,");
    int resumed = IndexOf("ResumeThread(");
    ASSERT_GE(assigned, 0);
    EXPECT_LT(created, assigned);
    EXPECT_LT(assigned, resumed) << "the checker ran before it was in its job";
    EXPECT_EQ(fake::CountCalls("DeleteProcThreadAttributeList("), 1);
    EXPECT_EQ(child.currentDirectory, Folder());
    EXPECT_EQ(child.startupFlags, (DWORD)(STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW));
    EXPECT_EQ(child.showWindow, (WORD)SW_HIDE);
    EXPECT_EQ(child.outputFile, base_ + "-check.txt");
    EXPECT_EQ(fake::ReadTextFile(base_ + "-check.txt"), kReport);

    // The report is opened once the checker has ended (400 ms on), not before; the feed went on
    // while it ran, and the menu offered no second check meanwhile.
    ASSERT_EQ(fake::ShellOpened(), std::vector<std::string>{"open " + base_ + "-check.txt"});
    int exitRead = IndexOf("GetExitCodeProcess(");
    ASSERT_GE(exitRead, 0);
    EXPECT_NE(fake::Calls()[(size_t)exitRead].find(") = 1"), std::string::npos) << fake::Calls()[(size_t)exitRead];
    EXPECT_LT(exitRead, IndexOf("ShellExecuteA("));
    EXPECT_GT(fake::DriverCallCount("UpdateVJD") - g_updatesAtCheckStart, 10) << "the feed waited for the check";
    ASSERT_EQ(fake::MenusShown(), 2);
    const std::vector<fake::MenuItem>& menu = fake::LastMenuShown();
    bool grayed = false;
    for (const fake::MenuItem& item : menu) {
        if (item.text == "Chec&k configuration") grayed = item.grayed;
    }
    EXPECT_TRUE(grayed) << "a second check offered while one ran:\n" << Describe(menu);
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
    EXPECT_EQ(fake::CountCalls("TerminateProcess("), 0);
}

// How a check ends: with one of the checker's own exit codes (0 no findings, 1 findings, 2 no
// device configured, which is exactly when a user clicks it) the report is whole and opened; any
// other end is said in a box and the log, and opens nothing.
struct CheckEnd {
    const char* name;
    bool checkerThere;
    uint32_t runs;  // milliseconds the checker runs
    DWORD exitCode;
    const char* said;  // the box's text, its paths marked; null: the report is opened
    bool programInJob = false;  // the program runs in a job of a launcher's, before Windows 8
};
void PrintTo(const CheckEnd& c, std::ostream* out) { *out << c.name; }
const CheckEnd kCheckEnds[] = {
    {"NoFindings", true, 100, 0, nullptr},
    {"Findings", true, 100, 1, nullptr},
    {"NoDeviceConfigured", true, 100, 2, nullptr},
    {"ExitCode3", true, 100, 3, "quillmere-check failed (exit code 3); <report> may be incomplete"},
    {"CheckerMissing", false, 0, 0, "Could not run <checker>: error 2"},
    {"CheckerHangs", true, UINT32_MAX, 0,
     "quillmere-check did not finish within 10 seconds and was ended; <report> is incomplete"},
    {"CheckerHangsWithoutAJob", true, UINT32_MAX, 0,
     "quillmere-check did not finish within 10 seconds and was ended; <report> is incomplete", true},
    {"CheckerCrashes", true, 100, 0xC0000005, "quillmere-check failed (exit code 3221225477); <report> may be incomplete"},
};

class CheckEnds : public Check, public testing::WithParamInterface<CheckEnd> {};

TEST_P(CheckEnds, OpensAWholeReportAndSaysWhyNotOtherwise) {
    const CheckEnd& c = GetParam();
    if (c.checkerThere) PlaceChecker();
    fake::SetProgramInJobBeforeWindows8(c.programInJob);
    fake::SetChildRun("Checking", c.runs, c.exitCode);
    EXPECT_EQ(RunWithClick(1000, "Check configuration", 14000), 0);

    std::string report = base_ + "-check.txt";
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    if (c.said == nullptr) {
        EXPECT_EQ(fake::ShellOpened(), std::vector<std::string>{"open " + report});
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_EQ(fake::ReadTextFile(report), "Checking");
        EXPECT_EQ(fake::CountCalls("TerminateProcess("), 0);
        return;
    }
    std::string text = c.said;
    for (auto [mark, path] : {std::pair<std::string, std::string>{"<checker>", Checker()},
                              std::pair<std::string, std::string>{"<report>", report}}) {
        size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), path);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("," + text + ",Quillmere Error,"), std::string::npos) << boxes[0] << "\nexpected " << text;
    EXPECT_EQ(Occurrences(Log(), ": " + text + "\r\n"), 1) << Log();
    EXPECT_EQ(fake::CountCalls("ShellExecuteA("), 0);
    if (c.runs == UINT32_MAX) {
        // Ended by its job's close; without a job, by the program. The box comes once it has gone.
        ASSERT_EQ(fake::ChildrenStarted().size(), 1u);
        EXPECT_TRUE(fake::ChildrenStarted()[0].terminated);
        EXPECT_EQ(fake::CountCalls("TerminateProcess("), c.programInJob ? 1 : 0);
        int ended = IndexOf(c.programInJob ? "TerminateProcess(" : "child process 0 ended with its job");
        ASSERT_GE(ended, 0);
        EXPECT_LT(ended, IndexOf("MessageBoxA("));
    } else {
        EXPECT_EQ(fake::CountCalls("TerminateProcess("), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckEnds, testing::ValuesIn(kCheckEnds),
                         [](const testing::TestParamInfo<CheckEnd>& info) { return std::string(info.param.name); });

// A check still running when the program ends is ended with it, at every end: a hung checker
// would keep the report file open and fail the next run's check.
struct EndWhileChecking {
    const char* name;
    bool sessionEnds;  // the session's end, else a close
    bool programInJob;
};
void PrintTo(const EndWhileChecking& c, std::ostream* out) { *out << c.name; }
const EndWhileChecking kEndsWhileChecking[] = {
    {"CloseEndsItsJob", false, false},
    {"SessionEndEndsItsJob", true, false},
    {"CloseEndsItWithoutAJob", false, true},
};

class EndsWhileChecking : public Check, public testing::WithParamInterface<EndWhileChecking> {};

TEST_P(EndsWhileChecking, EndTheCheck) {
    const EndWhileChecking& c = GetParam();
    PlaceChecker();
    fake::SetProgramInJobBeforeWindows8(c.programInJob);
    fake::SetChildRun("Checking", UINT32_MAX, 0);
    fake::SetRunLimit(start_ + 20000);
    fake::ChooseMenuItem("Check configuration");
    fake::RunAt(start_ + 1000, RightClick);
    if (c.sessionEnds) {
        fake::RunAt(start_ + 3000, EndTheSession);
    } else {
        fake::PostAt(start_ + 3000, WM_CLOSE);
    }
    EXPECT_EQ(Run(), 0) << "ended by itself, not by the run limit (99)";

    ASSERT_EQ(fake::ChildrenStarted().size(), 1u);
    EXPECT_TRUE(fake::ChildrenStarted()[0].terminated) << "the check outlived the program";
    EXPECT_EQ(fake::CountCalls("TerminateProcess("), c.programInJob ? 1 : 0);
    EXPECT_EQ(fake::CountCalls("child process 0 ended with its job"), c.programInJob ? 0 : 1);
    EXPECT_LT(IndexOf(c.programInJob ? "TerminateProcess(" : "CloseHandle(job 0)"), IndexOf("DestroyWindow("));
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
    EXPECT_EQ(fake::CountCalls("ShellExecuteA("), 0);
}

INSTANTIATE_TEST_SUITE_P(Check, EndsWhileChecking, testing::ValuesIn(kEndsWhileChecking),
                         [](const testing::TestParamInfo<EndWhileChecking>& info) {
                             return std::string(info.param.name);
                         });

// --- live values ---

// quillmere-check --live on the configuration, by its full path, in a console window of its own;
// the program keeps no handle of it and feeds on. Without the checker: a box and a log line.
TEST_F(Check, LiveValuesRunsTheCheckerLiveInAConsoleOfItsOwn) {
    PlaceChecker();
    fake::SetChildRun("", UINT32_MAX, 0);  // it runs until the user ends it
    fake::SetDispatchHook(NoteCheckStartAt);
    EXPECT_EQ(RunWithClick(1000, "Live values"), 0);
    ASSERT_EQ(fake::ChildrenStarted().size(), 1u);
    const fake::ChildProcess& child = fake::ChildrenStarted()[0];
    EXPECT_EQ(child.application, Checker());
    EXPECT_EQ(child.commandLine, "\"" + Checker() + "\" --live \"" + base_ + ".ini\"");
    EXPECT_FALSE(child.inheritHandles);
    EXPECT_EQ(child.creationFlags, (DWORD)CREATE_NEW_CONSOLE);
    EXPECT_EQ(child.currentDirectory, Folder());
    EXPECT_EQ(child.startupFlags, 0u);
    EXPECT_EQ(child.outputFile, "");
    EXPECT_GT(fake::DriverCallCount("UpdateVJD") - g_updatesAtCheckStart, 10) << "the feed waited for it";
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0);
    EXPECT_EQ(fake::CountCalls("TerminateProcess("), 0);
    EXPECT_EQ(fake::CountCalls("ShellExecuteA("), 0);
}

TEST_F(Check, LiveValuesWithoutTheCheckerIsSaidInABoxAndTheLog) {
    EXPECT_EQ(RunWithClick(1000, "Live values"), 0);
    std::string text = "Could not run " + Checker() + ": error 2";
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("," + text + ",Quillmere Error,"), std::string::npos) << boxes[0];
    EXPECT_EQ(Occurrences(Log(), ": " + text + "\r\n"), 1) << Log();
}

// --- exit ---

TEST_F(Menu, ExitEndsTheProgramTheOrderlyWay) {
    fake::SetRunLimit(start_ + 20000);
    fake::ChooseMenuItem("Exit");
    fake::RunAt(start_ + 1000, RightClick);
    EXPECT_EQ(Run(), 0) << "ended by itself, not by the run limit (99)";

    EXPECT_LT(fake::Now() - start_, 1500u);
    EXPECT_EQ(fake::CallsStartingWith("RelinquishVJD("),
              (std::vector<std::string>{"RelinquishVJD(1)", "RelinquishVJD(3)", "RelinquishVJD(1)", "RelinquishVJD(3)"}));
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
    EXPECT_EQ(fake::TrayIconCount(), 0);
    EXPECT_FALSE(fake::WindowExists(OwnWindow));
}

}  // namespace
