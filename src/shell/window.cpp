// The own window's procedure and the timer dispatch: every poll tick feeds the devices, every
// reload tick re-reads the configuration if it changed. While a warning box is up (busy flag),
// its modal loop keeps delivering ticks here; they do nothing.
#include "config/config.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "shell/shell.h"
#include "simlink/simlink.h"

int CloseHeldBack;

void Shutdown(void) {
    CloseLink();
    RelinquishDevices();
    CloseLogFile();
}

// Shuts down and destroys the window; WM_DESTROY then ends the message loop.
static void CloseProgram(HWND window) {
    CloseHeldBack = 0;
    Shutdown();
    DestroyWindow(window);
}

// Returns 1 when the tick ended the program.
static int DispatchTick(HWND window, UINT_PTR id) {
    if (BusyFlag) return 0;  // a box is up or a reload runs: this tick is lost

    if (id == kPollTimerId) {
        // The simulator's window is looked for once, at the first tick, and kept: the program
        // runs beside one simulator session. When that simulator ends, sends to its window fail
        // and are reported; a simulator started again is a new window of a new host process,
        // and the user starts the program again with it.
        if (SimulatorWindow == nullptr) {
            SimulatorWindow = FindWindowExA(nullptr, nullptr, "FS98MAIN", nullptr);
            if (SimulatorWindow == nullptr) {
                ReportError(0, "Not able to find FS: please run it first");
                CloseProgram(window);
                return 1;
            }
        }
        OpenLink();
        AcquisitionPass();
    } else {
        BusyFlag = 1;
        LoadConfiguration();
        BusyFlag = 0;
    }

    // A close that came while this tick had a box up is carried out now that the tick is done.
    if (CloseHeldBack && !BusyFlag) {
        CloseProgram(window);
        return 1;
    }
    return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        LoadConfiguration();
        SetTimer(window, kPollTimerId, kPollPeriod, nullptr);
        SetTimer(window, kReloadTimerId, kReloadPeriod, nullptr);
        return DefWindowProcA(window, message, wParam, lParam);

    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;

    case WM_CLOSE:
        if (BusyFlag) {
            // Inside a box's modal loop, maybe halfway through a tick: closing now would feed
            // relinquished devices and log into a closed log. Wait for the box to go.
            CloseHeldBack = 1;
            return 0;
        }
        CloseProgram(window);
        return 0;

    case WM_TIMER:
        if (DispatchTick(window, wParam)) return 0;
        return DefWindowProcA(window, message, wParam, lParam);

    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
