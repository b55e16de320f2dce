// A failed send whose target window no longer exists, with and without a departure handler (the
// shell sets one while it follows the simulator): followed, the exchange ends at once (no further
// attempt, no pause, no report) with the link let go before the handler hears of it; otherwise,
// and whenever the window still exists, the ten attempts and the report of today.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/config.h"
#include "fake_clock.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_window.h"
#include "simlink/simlink.h"

namespace {

int HandlerCalls;
int HeldWhenCalled;  // atom, mapping and view still held as the handler ran

void CountDeparture(void) {
    HandlerCalls += 1;
    HeldWhenCalled = fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews();
}

LRESULT GoneWindow(uint8_t*, UINT, DWORD_PTR*) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return 0;
}

struct Case {
    const char* name;
    int follow;
    bool windowExists;
    fake::HostProc host;
    int sends;
    int sleeps;
    const char* box;  // the one report's text, or null for none
    int gone;         // calls of the departure handler
    int linkHeld;     // atom, mapping and view still held after the exchange
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
const Case kCases[] = {
    {"followed_window_gone", 1, false, GoneWindow, 1, 0, nullptr, 1, 0},
    {"followed_window_hangs", 1, true, fake::NeverAnswer, 10, 10,
     "Error 1460 reported: failed to send message to KAVORN", 0, 3},
    {"not_followed_window_gone", 0, false, GoneWindow, 10, 10,
     "Error 1400 reported: failed to send message to KAVORN", 0, 3},
};

class FailedSend : public ::testing::TestWithParam<Case> {};

TEST_P(FailedSend, EndsAsTheOptionAndTheWindowSay) {
    const Case& c = GetParam();
    OnSimulatorWindowGone = c.follow ? CountDeparture : nullptr;
    fake::SetSimulatorWindowPresent(true);
    SimulatorWindow = fake::SimulatorWindowHandle();
    ASSERT_EQ(OpenLink(), 1);
    fake::SetSimulatorWindowPresent(c.windowExists);
    fake::SetHost(c.host);
    fake::ClearCalls();

    EXPECT_EQ(ProcessRequestBlock(), 0);
    EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA("), c.sends);
    EXPECT_EQ(fake::SleepCount(), c.sleeps);
    std::vector<std::string> boxes = fake::CallsStartingWith("MessageBoxA(");
    if (c.box == nullptr) {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(HandlerCalls, c.gone) << "calls of the departure handler";
    if (c.gone) {
        EXPECT_EQ(HeldWhenCalled, 0) << "the link was let go before the handler ran";
    }
    EXPECT_EQ(fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews(), c.linkHeld);
    EXPECT_EQ(fake::CountCalls("IsWindow("), c.follow ? c.sends : 0) << "asked after each failed send, if followed";
    if (c.gone) {
        AppendReadRequest(0x3000, 2, ValueBufferReference(1, 0));
        EXPECT_EQ(ProcessRequestBlock(), 0) << "nothing more is sent on the closed link";
        EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA("), c.sends);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, FailedSend, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
