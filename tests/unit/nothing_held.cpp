// Linked into every unit test program: after each test, ends the run the way the program ends
// one, then fails the test if anything the fakes hand out is still held. A test that leaves a
// view mapped or a file open after the program's own release path has run has found a leak
// (in the system or in the test), wherever it was written.
#include <gtest/gtest.h>

#include <string>

#include "fake_console.h"
#include "fake_driver_table.h"
#include "fake_file_handles.h"
#include "fake_job.h"
#include "fake_ipc.h"
#include "fake_lock.h"
#include "fake_menu.h"
#include "fake_process.h"
#include "fake_shell.h"
#include "fake_tray.h"
#include "fake_window.h"
#include "nothing_held.h"

// The release path, as far as this test program links it: weak, so that a program built on
// fewer subsystems (unit_config has neither the link nor the log) still links, and a function
// whose subsystem is not linked is null and skipped. Whatever such a subsystem would hold was
// never taken in that program.
void CloseLink(void) __attribute__((weak));
void RelinquishDevices(void) __attribute__((weak));
void CloseLogFile(void) __attribute__((weak));
// The shell's shutdown does all three, and gives back a raised timer resolution as well.
void Shutdown(void) __attribute__((weak));

namespace heldcheck {

void RunReleasePath() {
    // A normal close shuts down twice: in the close itself, and after the message loop, where
    // the second run closes the console that the closing banner opened.
    for (int round = 0; round < 2; ++round) {
        if (Shutdown) {
            Shutdown();
            continue;
        }
        if (CloseLink) CloseLink();
        if (RelinquishDevices) RelinquishDevices();
        if (CloseLogFile) CloseLogFile();
    }
}

std::string HeldResources() {
    std::string devices;
    for (int d = 1; d <= fake::kFakeDeviceCount; ++d) {
        // Status 0 is "held by this program": AcquireVJD set it, RelinquishVJD clears it.
        if (fake::DeviceStatus(d) == 0) devices += (devices.empty() ? "" : ",") + std::to_string(d);
    }
    struct Count {
        const char* what;
        int held;
    } const counts[] = {
        {"open files", fake::OpenFiles()},
        {"open consoles", fake::ConsoleIsOpen() ? 1 : 0},
        {"global atoms", fake::LiveAtoms()},
        {"mapping handles", fake::LiveMappingHandles()},
        {"mapped views", fake::LiveViews()},
        {"windows", fake::LiveWindows()},
        {"timers", fake::LiveTimers()},
        {"SRW locks", fake::LockHeld() ? 1 : 0},
        {"raised timer resolutions", fake::RaisedResolutions()},
        {"process handles", fake::OpenProcessHandles()},
        {"notification area icons", fake::TrayIconCount()},
        {"menus", fake::LiveMenus()},
        {"child process handles", fake::OpenChildHandles()},
        {"COM initializations", fake::ComInitializations()},
        {"job handles", fake::OpenJobHandles()},
        {"attribute lists", fake::LiveAttributeLists()},
        {"icons", fake::LiveIcons()},
    };
    std::string held;
    for (const Count& c : counts) {
        if (c.held != 0) held += (held.empty() ? "" : "; ") + std::string(c.what) + ": " + std::to_string(c.held);
    }
    if (!devices.empty()) held += (held.empty() ? "" : "; ") + std::string("devices acquired: ") + devices;
    return held;
}

}  // namespace heldcheck

namespace {

class NothingHeld : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        heldcheck::RunReleasePath();
        EXPECT_EQ(heldcheck::HeldResources(), "") << "still held after the test and the release path";
    }
};

// Appended before the tests run; the repeater calls OnTestEnd of appended listeners before the
// printer's, so a failure found here shows in the test's own result.
[[maybe_unused]] const bool g_registered =
    (testing::UnitTest::GetInstance()->listeners().Append(new NothingHeld), true);

}  // namespace
