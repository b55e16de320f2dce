// [Options] TrayIcon: the icon in the notification area over the program's whole run. It comes at
// the start and goes at every end before the window does (and before the system is answered on
// the session's end and the console's close); its tip and form follow the program's state, told
// to the notification area only when that changes; a new taskbar gets it back; a save adds or
// removes it. Without the key (or with a value that is not yes): shell_without_keys_test.cpp.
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
#include "fake_driver_table.h"
#include "fake_event.h"
#include "fake_faults.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_menu.h"
#include "fake_tray.h"
#include "fake_window.h"
#include "forked_run.h"
#include "log/log.h"
#include "log/log_internal.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"

using namespace shelltest;

namespace {

const char kTrayOn[] = "[Options]\nTrayIcon=Yes\n";

// The journal's entry for a Shell_NotifyIconA call on the program's icon.
std::string NotifyEntry(const char* action, const std::string& fields, int result) {
    char text[400];
    snprintf(text, sizeof text, "Shell_NotifyIconA(%s,%p,%u%s) = %d", action, (void*)OwnWindow, (unsigned)kTrayIconId,
             fields.c_str(), result);
    return text;
}

// The icon's fields as a NIM_MODIFY of the state carries them, and as a NIM_ADD does.
std::string Shown(const char* icon, const std::string& tip) { return std::string(",i=") + icon + ",t=" + tip; }
std::string Added(const char* icon, const std::string& tip) {
    char message[16];
    snprintf(message, sizeof message, ",m=0x%X", (unsigned)kTrayCallbackMessage);
    return message + Shown(icon, tip);
}

int IndexOf(const std::string& prefix, size_t from = 0) {
    const std::vector<std::string>& calls = fake::Calls();
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return (int)i;
    }
    return -1;
}

std::string AllOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "  " + line + "\n";
    return out;
}

// What the icon was at a moment of the run.
struct Seen {
    bool present = false;
    std::string icon, tip;
};
void Look(Seen* seen) {
    const fake::TrayIconRecord* icon = fake::FindTrayIcon(OwnWindow, kTrayIconId);
    seen->present = icon != nullptr;
    if (icon != nullptr) {
        seen->icon = icon->icon;
        seen->tip = icon->tip;
    }
}


class Tray : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        fake::SetSimulatorWindowPresent(true);
        fake::SetHost(fake::AnswerBlocks);
        fake::SetDispatchHook(RunDueActions);
        Write(std::string(kTwoDevices) + kTrayOn);
    }
    void At(uint32_t after, void (*run)()) { g_actions.push_back(Action{start_ + after, run, false}); }
};

Seen g_midRun;
void LookMidRun() { Look(&g_midRun); }

TEST_F(Tray, ComesWithTheWindowSaysTheStateOnceAndGoesBeforeTheWindow) {
    At(1000, LookMidRun);
    fake::PostAt(start_ + 2000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    std::vector<std::string> expected = {
        NotifyEntry("NIM_ADD", Added("Quillmere", "Quillmere: starting"), 1),
        NotifyEntry("NIM_MODIFY", Shown("Quillmere", "Quillmere: feeding 2 vJoy devices"), 1),
        NotifyEntry("NIM_DELETE", "", 1),
    };
    EXPECT_EQ(fake::CallsStartingWith("Shell_NotifyIconA("), expected)
        << "40 poll ticks, one state: told once\n" << AllOf(fake::CallsStartingWith("Shell_NotifyIconA("));
    EXPECT_TRUE(g_midRun.present);
    EXPECT_EQ(g_midRun.tip, "Quillmere: feeding 2 vJoy devices");
    EXPECT_EQ(fake::FindTrayIcon(OwnWindow, kTrayIconId), nullptr) << "still there after the end";

    // Added while the window is being made, once the file has been read; the small icon's size,
    // shared with the system; Explorer's TaskbarCreated let through from the user's level.
    EXPECT_LT(IndexOf("GetFileAttributesA("), IndexOf("Shell_NotifyIconA(NIM_ADD"));
    EXPECT_LT(IndexOf("Shell_NotifyIconA(NIM_ADD"), IndexOf("ShowWindow("));
    EXPECT_EQ(fake::CallsStartingWith("LoadIconMetric("),
              (std::vector<std::string>{"LoadIconMetric(0x400000,Quillmere,LIM_SMALL)",
                                        "LoadIconMetric(0x400000,QuillmereWarning,LIM_SMALL)"}));
    // Not shared: both destroyed once the icon is gone.
    EXPECT_EQ(fake::CallsStartingWith("DestroyIcon("),
              (std::vector<std::string>{"DestroyIcon(QuillmereWarning)", "DestroyIcon(Quillmere)"}));
    EXPECT_LT(IndexOf("Shell_NotifyIconA(NIM_DELETE"), IndexOf("DestroyIcon("));
    UINT taskbarCreated = fake::RegisteredMessage("TaskbarCreated");
    EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA(TaskbarCreated)"), 1);
    EXPECT_TRUE(fake::MessageAllowedFromLowerLevels(OwnWindow, taskbarCreated));
    EXPECT_LT(IndexOf("Shell_NotifyIconA(NIM_DELETE"), IndexOf("DestroyWindow("));
    EXPECT_EQ(Occurrences(Log(), "Log file closed"), 1);
}

// --- every end removes the icon, before the window goes and before the system is answered ---

enum EndKind { kEndClose, kEndSession, kEndConsoleClose, kEndNoSimulator, kEndQueueFails, kEndCloseInBox };
struct EndCase {
    const char* name;
    EndKind kind;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
const EndCase kEndCases[] = {
    {"Close", kEndClose},
    {"SessionEnd", kEndSession},
    {"ConsoleClose", kEndConsoleClose},
    {"NoSimulator", kEndNoSimulator},
    {"MessageQueueFails", kEndQueueFails},
    {"CloseDuringABox", kEndCloseInBox},
};

size_t g_answeredAt = SIZE_MAX;  // journal entries when the system was answered
Seen g_atAnswer;
void NoteAnswer() {
    if (g_answeredAt != SIZE_MAX) return;
    g_answeredAt = fake::Calls().size();
    Look(&g_atAnswer);
}
void AnswerOnSetEvent(HANDLE) { NoteAnswer(); }
void EndTheSession() {
    EXPECT_EQ(MainWindowProc(OwnWindow, WM_QUERYENDSESSION, 0, 0), TRUE);
    MainWindowProc(OwnWindow, WM_ENDSESSION, TRUE, 0);
    NoteAnswer();
}
void CloseTheConsole() { EXPECT_EQ(ConsoleControlHandler(CTRL_CLOSE_EVENT), TRUE); }
void WindowThreadRuns(uint32_t) { fake::PumpFor(50); }

Seen g_inBox;
void LookInBox() {
    if (!g_inBox.present) Look(&g_inBox);
}
void CloseInBox() {
    LookInBox();
    fake::PumpFor(300);
    MainWindowProc(OwnWindow, WM_CLOSE, 0, 0);
}

class EveryEnd : public Tray, public testing::WithParamInterface<EndCase> {};

TEST_P(EveryEnd, RemovesTheIconBeforeTheWindowGoesAndBeforeTheAnswer) {
    const EndCase& c = GetParam();
    At(500, LookMidRun);
    fake::SetRunLimit(start_ + 20000);
    switch (c.kind) {
    case kEndClose: fake::PostAt(start_ + 1000, WM_CLOSE); break;
    case kEndSession: fake::RunAt(start_ + 1000, EndTheSession); break;
    case kEndConsoleClose:
        fake::SetWaitHook(WindowThreadRuns);
        fake::SetSetEventHook(AnswerOnSetEvent);
        fake::RunAt(start_ + 1000, CloseTheConsole);
        break;
    case kEndNoSimulator:
        fake::SetSimulatorWindowPresent(false);
        fake::SetMessageBoxHook(LookInBox);
        break;
    case kEndQueueFails: fake::FailCall("GetMessageA", ERROR_INVALID_HANDLE, 40); break;
    case kEndCloseInBox:
        fake::SetHost(fake::AnswerZero);
        fake::SetMessageBoxHook(CloseInBox);
        break;
    }
    EXPECT_EQ(Run(), 0) << "ended by itself, not by the run limit (99)";

    bool boxEnd = c.kind == kEndNoSimulator || c.kind == kEndCloseInBox;
    const Seen& before = boxEnd ? g_inBox : g_midRun;
    EXPECT_TRUE(before.present) << "no icon while the program ran";
    std::vector<std::string> removals = fake::CallsStartingWith("Shell_NotifyIconA(NIM_DELETE");
    EXPECT_EQ(removals, std::vector<std::string>{NotifyEntry("NIM_DELETE", "", 1)}) << AllOf(removals);
    EXPECT_EQ(fake::TrayIconCount(), 0);
    int removed = IndexOf("Shell_NotifyIconA(NIM_DELETE");
    int destroyed = IndexOf("DestroyWindow(");
    ASSERT_GE(destroyed, 0);
    EXPECT_LT(removed, destroyed) << "the icon outlived its window";
    if (c.kind == kEndSession || c.kind == kEndConsoleClose) {
        ASSERT_NE(g_answeredAt, SIZE_MAX) << "the system was never answered";
        EXPECT_LT(removed, (int)g_answeredAt) << "the icon was removed after the answer";
        EXPECT_FALSE(g_atAnswer.present);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, EveryEnd, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// --- the tip and the form follow the state ---

struct StateCase {
    const char* name;
    const char* ini;  // the whole file
    void (*setUp)();
    const char* tip;
    const char* icon;
    // The state its first poll tick shows when the state comes later: the first tick's cycle
    // reads nothing (the spacing's clock starts there), so an exchange fails at the second.
    const char* firstTip;
};
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

void NothingMore() {}
void NoSimulatorYet() { fake::SetSimulatorWindowPresent(false); }
void DriverOff() { fake::SetDriverEnabled(FALSE); }
void DriverOffAndNoSimulator() {
    DriverOff();
    NoSimulatorYet();
}
void DeviceThreeBusy() { fake::SetDeviceStatus(3, 2); }
void DeviceThreeMissing() { fake::SetDeviceStatus(3, 3); }
void HostAnswersZero() { fake::SetHost(fake::AnswerZero); }

const char kBoth[] = "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Joystick3]\nBtns1=3010,4\n[Options]\nTrayIcon=Yes\n";
const char kOne[] = "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Options]\nTrayIcon=Yes\n";
const char kFollowing[] =
    "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Joystick3]\nBtns1=3010,4\n[Options]\nTrayIcon=Yes\nFollowSimulator=Yes\n";
const StateCase kStateCases[] = {
    {"FeedingTwo", kBoth, NothingMore, "Quillmere: feeding 2 vJoy devices", "Quillmere"},
    {"FeedingOne", kOne, NothingMore, "Quillmere: feeding 1 vJoy device", "Quillmere"},
    {"Waiting", kFollowing, NoSimulatorYet, "Quillmere: waiting for the simulator", "Quillmere"},
    {"DriverOff", kBoth, DriverOff, "Quillmere: the vJoy driver is not enabled", "QuillmereWarning"},
    {"DriverOffWhileWaiting", kFollowing, DriverOffAndNoSimulator, "Quillmere: the vJoy driver is not enabled",
     "QuillmereWarning"},
    {"DeviceHeldElsewhere", kBoth, DeviceThreeBusy, "Quillmere: vJoy device 3 is held by another program",
     "QuillmereWarning"},
    {"DeviceMissing", kBoth, DeviceThreeMissing, "Quillmere: feeding 1 of 2 vJoy devices", "QuillmereWarning"},
    {"NoDevice", "[Options]\nTrayIcon=Yes\n", NothingMore, "Quillmere: no vJoy device configured", "QuillmereWarning"},
    {"Error", kBoth, HostAnswersZero, "Quillmere: Error: IPC message failure: not correct KAVORN installation?",
     "QuillmereWarning", "Quillmere: feeding 2 vJoy devices"},
};

class State : public Tray, public testing::WithParamInterface<StateCase> {};

TEST_P(State, IsInTheTipAndTheFormToldOnce) {
    const StateCase& c = GetParam();
    Write(c.ini);
    c.setUp();
    At(2500, LookMidRun);
    fake::PostAt(start_ + 3000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    EXPECT_TRUE(g_midRun.present);
    EXPECT_EQ(g_midRun.tip, c.tip);
    EXPECT_EQ(g_midRun.icon, c.icon);
    // From "starting" to the state, then nothing more however many ticks came.
    std::vector<std::string> expected;
    if (c.firstTip != nullptr) expected.push_back(NotifyEntry("NIM_MODIFY", Shown("Quillmere", c.firstTip), 1));
    expected.push_back(NotifyEntry("NIM_MODIFY", Shown(c.icon, c.tip), 1));
    std::vector<std::string> modified = fake::CallsStartingWith("Shell_NotifyIconA(NIM_MODIFY");
    EXPECT_EQ(modified, expected) << AllOf(modified);
    EXPECT_LT(std::string(c.tip).size(), (size_t)kTrayTipSize);
}

INSTANTIATE_TEST_SUITE_P(Tip, State, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// An error's tip shows while its box is up, and goes with the first poll tick that has none.
Seen g_duringBox;
void RecoverDuringTheBox() {
    fake::PumpFor(300);  // the box's loop delivers ticks, which do nothing but tell the icon
    Look(&g_duringBox);
    fake::SetHost(fake::AnswerBlocks);
}

TEST_F(Tray, AnErrorShowsWhileItsBoxIsUpAndGoesWhenAnExchangeSucceeds) {
    fake::SetHost(fake::AnswerZero);
    fake::SetMessageBoxHook(RecoverDuringTheBox);
    At(4000, LookMidRun);
    fake::PostAt(start_ + 5000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    const std::string error = "Quillmere: Error: IPC message failure: not correct KAVORN installation?";
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 1);
    EXPECT_EQ(g_duringBox.tip, error);
    EXPECT_EQ(g_duringBox.icon, "QuillmereWarning");
    EXPECT_EQ(g_midRun.tip, "Quillmere: feeding 2 vJoy devices");
    EXPECT_EQ(g_midRun.icon, "Quillmere");
    // The first poll tick's cycle reads nothing: the failing exchange is the second tick's.
    std::vector<std::string> expected = {
        NotifyEntry("NIM_MODIFY", Shown("Quillmere", "Quillmere: feeding 2 vJoy devices"), 1),
        NotifyEntry("NIM_MODIFY", Shown("QuillmereWarning", error), 1),
        NotifyEntry("NIM_MODIFY", Shown("Quillmere", "Quillmere: feeding 2 vJoy devices"), 1),
    };
    EXPECT_EQ(fake::CallsStartingWith("Shell_NotifyIconA(NIM_MODIFY"), expected);
}

// A tip longer than szTip holds is cut at a character's start, never inside one of the UTF-8 code
// page's characters. The text is put after 0 to 3 ASCII letters, so the cut falls on every byte of
// a two-byte and of a three-byte character.
struct CutCase {
    const char* name;
    int pad;
    const char* character;  // repeated past the tip's end
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }
const CutCase kCutCases[] = {
    {"TwoBytesPad0", 0, "\xD0\xB6"},     {"TwoBytesPad1", 1, "\xD0\xB6"},
    {"ThreeBytesPad0", 0, "\xE2\x82\xAC"}, {"ThreeBytesPad1", 1, "\xE2\x82\xAC"},
    {"ThreeBytesPad2", 2, "\xE2\x82\xAC"}, {"AsciiPad3", 3, "x"},
};

std::string g_longError;
void ReportLongError() { ReportError(0, g_longError.c_str()); }

// The longest prefix of |text| of whole UTF-8 characters that fits in |room| bytes.
std::string WholeCharacters(const std::string& text, size_t room) {
    size_t end = 0;
    while (end < text.size()) {
        unsigned char lead = (unsigned char)text[end];
        size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (end + width > room) break;
        end += width;
    }
    return text.substr(0, end);
}

class LongTip : public Tray, public testing::WithParamInterface<CutCase> {};

// The tip of the first NIM_MODIFY that shows the warning form, as the journal has it.
std::string FirstWarningTip() {
    const std::string lead = "Shell_NotifyIconA(NIM_MODIFY,";
    const std::string tipAt = ",i=QuillmereWarning,t=";
    for (const std::string& call : fake::CallsStartingWith(lead)) {
        size_t at = call.find(tipAt);
        size_t end = call.rfind(") = ");
        if (at != std::string::npos && end != std::string::npos) return call.substr(at + tipAt.size(), end - at - tipAt.size());
    }
    return "(none)";
}

TEST_P(LongTip, IsCutBetweenCharacters) {
    const CutCase& c = GetParam();
    g_longError = std::string((size_t)c.pad, 'a');
    for (int i = 0; i < 160; ++i) g_longError += c.character;
    fake::RunAt(start_ + 1000, ReportLongError);
    fake::PostAt(start_ + 1500, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    std::string full = "Quillmere: Error: " + g_longError;
    std::string expected = WholeCharacters(full, kTrayTipSize - 1);
    EXPECT_EQ(FirstWarningTip(), expected);
    EXPECT_GE(expected.size(), (size_t)kTrayTipSize - 3) << "the test's cut itself";
}

INSTANTIATE_TEST_SUITE_P(Cut, LongTip, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// --- a new taskbar, a taskbar that comes late ---

struct TaskbarCase {
    const char* name;
    bool runningAtStart;
};
void PrintTo(const TaskbarCase& c, std::ostream* out) { *out << c.name; }
const TaskbarCase kTaskbarCases[] = {{"ExplorerRestarts", true}, {"ExplorerStartsLate", false}};

class NewTaskbar : public Tray, public testing::WithParamInterface<TaskbarCase> {};

TEST_P(NewTaskbar, GetsTheIconBackWithTheStateOfTheMoment) {
    const TaskbarCase& c = GetParam();
    fake::SetTaskbarRunning(c.runningAtStart);
    fake::RunAt(start_ + 1000, fake::RestartTaskbar);
    At(1500, LookMidRun);
    fake::PostAt(start_ + 2000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    std::vector<std::string> expected = {NotifyEntry("NIM_ADD", Added("Quillmere", "Quillmere: starting"),
                                                     c.runningAtStart ? 1 : 0)};
    if (c.runningAtStart) {
        expected.push_back(NotifyEntry("NIM_MODIFY", Shown("Quillmere", "Quillmere: feeding 2 vJoy devices"), 1));
    }
    expected.push_back(NotifyEntry("NIM_ADD", Added("Quillmere", "Quillmere: feeding 2 vJoy devices"), 1));
    expected.push_back(NotifyEntry("NIM_DELETE", "", 1));
    std::vector<std::string> calls = fake::CallsStartingWith("Shell_NotifyIconA(");
    EXPECT_EQ(calls, expected) << AllOf(calls);
    EXPECT_TRUE(g_midRun.present);
    EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA(TaskbarCreated)"), 1) << "registered once";
}

INSTANTIATE_TEST_SUITE_P(Taskbar, NewTaskbar, testing::ValuesIn(kTaskbarCases),
                         [](const testing::TestParamInfo<TaskbarCase>& info) { return std::string(info.param.name); });

// --- a shell slow at logon, an add that timed out, an icon gone ---
//
// With a Startup-folder shortcut the program starts while the shell is still busy: a call into it
// can time out having done nothing, or having done its work all the same, and no TaskbarCreated
// comes, since the taskbar was there all along. And an icon can go without a word. In each case
// the icon is the program's again within two reload ticks of the shell being able to show it:
// there with the state of the moment, its clicks answered, removed at the end.

void ShellBusyAtLogon() { fake::SetTrayBusyUntil(fake::Now() + 1500); }
void AddTimesOutButLands() { fake::LandNextAddLate(); }
void IconGoesWithoutAWord() {
    fake::DropTrayIcon(OwnWindow, kTrayIconId);
    ReportError(0, "Something went wrong");  // a change of the tip finds it gone
}

Seen g_afterTwoTicks;
int g_menusAfterClick = -1;
void LookAndClickLeft() {
    Look(&g_afterTwoTicks);
    fake::ChooseMenuItem(nullptr);
    fake::ClickTrayIcon(OwnWindow, kTrayIconId, WM_LBUTTONUP);
    fake::PumpFor(10);
    g_menusAfterClick = fake::MenusShown();
}

struct LogonCase {
    const char* name;
    void (*atStart)();   // before the run
    uint32_t eventAt;     // ms into the run
    void (*event)();      // null: none
    uint32_t ableFrom;    // ms into the run the shell can show the icon from
    std::vector<std::pair<const char*, std::string>> notified;  // action and fields, each "= 0/1" after
};
void PrintTo(const LogonCase& c, std::ostream* out) { *out << c.name; }

const char kFeeding[] = "Quillmere: feeding 2 vJoy devices";
const std::vector<LogonCase> kLogonCases = {
    // Refused at WM_CREATE and at the reload tick of 1000; the one of 2000 finds no icon and adds.
    {"AddRefusedNoTaskbarCreated", ShellBusyAtLogon, 0, nullptr, 1500,
     {{"NIM_ADD", Added("Quillmere", "Quillmere: starting") + ") = 0"},
      {"NIM_MODIFY", Added("Quillmere", kFeeding) + ") = 0"},
      {"NIM_ADD", Added("Quillmere", kFeeding) + ") = 0"},
      {"NIM_MODIFY", Added("Quillmere", kFeeding) + ") = 0"},
      {"NIM_ADD", Added("Quillmere", kFeeding) + ") = 1"},
      {"NIM_DELETE", ") = 1"}}},
    // The add said no but was carried out: the reload tick's change finds it there and adopts it.
    {"AddFailedButTheIconIsThere", AddTimesOutButLands, 0, nullptr, 0,
     {{"NIM_ADD", Added("Quillmere", "Quillmere: starting") + ") = 0"},
      {"NIM_MODIFY", Added("Quillmere", kFeeding) + ") = 1"},
      {"NIM_DELETE", ") = 1"}}},
    // The change of the tip fails: the icon is gone, and the reload tick of 2000 adds it again.
    {"IconGoneWhileBelievedShown", NothingMore, 1300, IconGoesWithoutAWord, 1300,
     {{"NIM_ADD", Added("Quillmere", "Quillmere: starting") + ") = 1"},
      {"NIM_MODIFY", Shown("Quillmere", kFeeding) + ") = 1"},
      {"NIM_MODIFY", Shown("QuillmereWarning", "Quillmere: Error: Something went wrong") + ") = 0"},
      {"NIM_MODIFY", Added("Quillmere", kFeeding) + ") = 0"},
      {"NIM_ADD", Added("Quillmere", kFeeding) + ") = 1"},
      {"NIM_DELETE", ") = 1"}}},
};

class AtLogon : public Tray, public testing::WithParamInterface<LogonCase> {};

TEST_P(AtLogon, TheIconIsShownAndOwnedWithinTwoReloadTicks) {
    const LogonCase& c = GetParam();
    c.atStart();
    if (c.event != nullptr) fake::RunAt(start_ + c.eventAt, c.event);
    // Two reload ticks (one a second from the start) after the shell can show it.
    uint32_t twoTicksOn = (c.ableFrom / kReloadPeriod + 2) * kReloadPeriod + 200;
    At(twoTicksOn, LookAndClickLeft);
    fake::PostAt(start_ + twoTicksOn + 500, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    EXPECT_TRUE(g_afterTwoTicks.present) << "no icon two reload ticks after the shell could show it";
    EXPECT_EQ(g_afterTwoTicks.tip, kFeeding);
    EXPECT_EQ(g_afterTwoTicks.icon, "Quillmere");
    EXPECT_EQ(g_menusAfterClick, 1) << "a click on the icon opened no menu";
    std::vector<std::string> expected;
    for (const auto& [action, fields] : c.notified) {
        char head[80];
        snprintf(head, sizeof head, "Shell_NotifyIconA(%s,%p,%u", action, (void*)OwnWindow, (unsigned)kTrayIconId);
        expected.push_back(head + fields);
    }
    std::vector<std::string> calls = fake::CallsStartingWith("Shell_NotifyIconA(");
    EXPECT_EQ(calls, expected) << AllOf(calls);
    EXPECT_EQ(fake::TrayIconCount(), 0) << "the icon outlived the program";
    EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA(TaskbarCreated)"), 1);
}

INSTANTIATE_TEST_SUITE_P(Shell, AtLogon, testing::ValuesIn(kLogonCases),
                         [](const testing::TestParamInfo<LogonCase>& info) { return std::string(info.param.name); });

// --- a save that takes the key away, and one that brings it back ---

std::string g_iniPath;
void SaveWithoutTheKey() { fake::WriteTextFile(g_iniPath, kTwoDevices); }
void SaveWithTheKey() { fake::WriteTextFile(g_iniPath, std::string(kTwoDevices) + kTrayOn); }
size_t g_callsAtSave[2];
Seen g_afterSave[2];
void SaveOff() {
    g_callsAtSave[0] = fake::Calls().size();
    SaveWithoutTheKey();
}
void SaveOn() {
    g_callsAtSave[1] = fake::Calls().size();
    SaveWithTheKey();
}
void LookAfterOff() { Look(&g_afterSave[0]); }
void LookAfterOn() { Look(&g_afterSave[1]); }

TEST_F(Tray, ASaveRemovesAndAddsTheIconAtTheLoadThatReadsIt) {
    g_iniPath = base_ + ".ini";
    At(1500, SaveOff);  // read at the reload tick of 2000
    At(2500, LookAfterOff);
    At(3500, SaveOn);  // read at 4000
    At(4500, LookAfterOn);
    fake::PostAt(start_ + 5000, WM_CLOSE);
    EXPECT_EQ(Run(), 0);

    EXPECT_FALSE(g_afterSave[0].present);
    EXPECT_TRUE(g_afterSave[1].present);
    EXPECT_EQ(g_afterSave[1].tip, "Quillmere: feeding 2 vJoy devices") << "added back with the state of the moment";
    // Each between the first load after its save and the next one.
    for (int i = 0; i < 2; ++i) {
        int changed = IndexOf(i == 0 ? "Shell_NotifyIconA(NIM_DELETE" : "Shell_NotifyIconA(NIM_ADD", g_callsAtSave[i]);
        int load = IndexOf("GetFileAttributesA(", g_callsAtSave[i]);
        int nextLoad = IndexOf("GetFileAttributesA(", (size_t)load + 1);
        ASSERT_GE(changed, 0) << "save " << i;
        EXPECT_LT(load, changed) << "save " << i;
        if (nextLoad >= 0) {
            EXPECT_LT(changed, nextLoad) << "save " << i << ": not at the first load after it";
        }
    }
    EXPECT_EQ(fake::CountCalls("Shell_NotifyIconA(NIM_ADD"), 2);
    EXPECT_EQ(fake::CountCalls("Shell_NotifyIconA(NIM_DELETE"), 2);
    EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA(TaskbarCreated)"), 1);
    EXPECT_EQ(fake::CountCalls("LoadIconMetric("), 2) << "the icons are loaded once";
}

}  // namespace
