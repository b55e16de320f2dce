// Error reports: the two forms of the text, the box, the busy flag held exactly while the box is
// up, and the box shown even when logging is off.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "fake_boxes.h"
#include "fake_console.h"
#include "fake_files.h"
#include "fake_journal.h"
#include "log/log.h"
#include "log_support.h"

namespace {

using namespace logtest;

// What the box's modal loop saw: a timer tick delivered while the box is up reads these.
std::vector<int> g_busyWhileBoxUp;
std::vector<bool> g_lockWhileBoxUp;
void SeeTickDuringBox() {
    g_busyWhileBoxUp.push_back(BusyFlag);
    g_lockWhileBoxUp.push_back(fake::LockHeld());
}

TEST(ReportError, FormsTextLogsFirstThenShowsBoxWithBusyFlagSet) {
    StartRun(nullptr);
    HWND owner = (HWND)(uintptr_t)0x1234;
    BoxOwner = owner;
    fake::SetMessageBoxHook(SeeTickDuringBox);
    struct Case {
        int32_t code;
        const char* expected;
    } cases[] = {
        {5, "Error 5 reported: Access is denied"},
        {0, "Error: Access is denied"},
        {-3, "Error -3 reported: Access is denied"},
        {INT32_MIN, "Error -2147483648 reported: Access is denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        fake::ClearCalls();
        g_busyWhileBoxUp.clear();
        g_lockWhileBoxUp.clear();
        std::string before = fake::ReadTextFile(fake::TempPath("Quillmere.log"));
        ASSERT_EQ(BusyFlag, 0);
        ReportError(c.code, "Access is denied");
        EXPECT_EQ(BusyFlag, 0) << "cleared once the box is dismissed";
        EXPECT_EQ(g_busyWhileBoxUp, std::vector<int>{1});
        EXPECT_EQ(g_lockWhileBoxUp, std::vector<bool>{false}) << "the box must not hold the log's lock";
        std::string added = fake::ReadTextFile(fake::TempPath("Quillmere.log")).substr(before.size());
        EXPECT_EQ(added.substr(added.find(": ") + 2), std::string(c.expected) + "\r\n");
        char box[400];
        snprintf(box, sizeof box, "MessageBoxA(%p,%s,Quillmere Error,0x40030)", (void*)owner, c.expected);
        std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], box);
    }
}

// The box a user must find over a full-screen simulator without it taking the simulator's keys:
// top-most, application-modal, never asking for the foreground (neither MB_SETFOREGROUND nor
// MB_SYSTEMMODAL), with the own window's taskbar button flashing exactly while it is up. A box
// with no owner yet (a second copy's) has a taskbar button of its own and flashes nothing.
TEST(ShowWarningBox, StaysOnTopFlashesTheTaskbarButtonAndNeverAsksForTheForeground) {
    StartRun(nullptr);
    struct Case {
        HWND owner;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {(HWND)(uintptr_t)0x1234,
         {"FlashWindowEx(0x1234,0xE)", "MessageBoxA(0x1234,Error: x,Quillmere Error,0x40030)",
          "FlashWindowEx(0x1234,0x0)"}},
        {nullptr, {"MessageBoxA((nil),Error: x,Quillmere Error,0x40030)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.back());
        BoxOwner = c.owner;
        fake::ClearCalls();
        ReportError(0, "x");
        std::vector<std::string> calls;
        for (const std::string& call : fake::Calls()) {
            if (call.rfind("FlashWindowEx", 0) == 0 || call.rfind("MessageBoxA", 0) == 0) calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(fake::FlashedWhileLastBoxWasUp(), c.owner != nullptr);
        EXPECT_FALSE(fake::TaskbarFlashing()) << "the flashing ends with the box";
        // 0x40030 is MB_TOPMOST | MB_ICONWARNING and nothing else: without MB_SETFOREGROUND
        // (0x10000), MB_SYSTEMMODAL (0x1000) or MB_TASKMODAL (0x2000).
    }
}

TEST(ReportError, BoxStillShowsWhenLoggingIsOff) {
    StartRun("[Logging]\r\nLogConsole=No\r\n");
    ReportError(2, "The system cannot find the file specified.");
    EXPECT_EQ(fake::CountCalls("MessageBoxA(0x0,Error 2 reported: The system cannot find the file specified.,Quillmere Error,0x40030)") +
                  fake::CountCalls("MessageBoxA((nil),Error 2 reported: The system cannot find the file specified.,Quillmere Error,0x40030)"),
              1);
    EXPECT_FALSE(fake::FileExists(fake::TempPath("Quillmere.log")));
    EXPECT_EQ(fake::ConsolesOpened(), 0);
    EXPECT_EQ(BusyFlag, 0);
}

TEST(ReportError, CutsLongTextToTheReportBuffer) {
    StartRun(nullptr);
    std::string text(400, 'z');
    ReportError(1460, text.c_str());
    std::string expected = "Error 1460 reported: " + text.substr(0, kReportTextSize - 1 - 21);
    ASSERT_EQ(expected.size(), (size_t)kReportTextSize - 1);
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("," + expected + ",Quillmere Error,"), std::string::npos) << boxes[0];
    std::string log = fake::ReadTextFile(fake::TempPath("Quillmere.log"));
    EXPECT_EQ(log.substr(log.size() - expected.size() - 2), expected + "\r\n");
}

}  // namespace
