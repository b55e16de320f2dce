// The own window's procedure and the timer dispatch: every poll tick feeds the devices, every
// reload tick re-reads the configuration if it changed. While a warning box is up (busy flag),
// its modal loop keeps delivering ticks here; they do nothing.
#include <cstdio>

#include "config/config.h"
#include "config/settings.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_line.h"
#include "log/timing_report.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "simlink/simlink.h"

namespace {

// Set by a WM_CLOSE that arrived while a warning box was up; carried out at the next tick that
// finds the busy flag clear, so a shutdown never runs in the middle of a tick.
int CloseHeldBack;
// The poll timer's period as last set, and whether the system timer's resolution is raised for
// it (only while [Options] PollPeriod sets a period below 30 ms).
uint32_t PollPeriodInForce = kDefaultPollPeriod;
int TimerResolutionRaised;

uint32_t OptionsLoadSeen;  // MappingTableLoads when the options were last put in force

// Set while the simulator's window is known to be gone and the program waits for a new one (only
// ever with FollowSimulator): the link is closed, nothing is sent, and the devices keep their last
// reports. Set when a poll tick or an exchange finds the window gone, cleared when a poll tick
// finds a simulator window.
int AwaitingSimulator;

// The simulator's window is gone and FollowSimulator is on: let go of the link at once (it would
// only fail, pause and box), hold the devices' reports, say so once, and look for a new window at
// every poll tick.
void LetGoOfSimulator(const char* text) {
    CloseLink();
    SimulatorWindow = nullptr;
    AwaitingSimulator = 1;
    HoldReports(1);
    LogLine(text);
}

// The link's word, in the middle of an exchange, that a send found the window gone.
void SimulatorWindowGone(void) { LetGoOfSimulator(kSimulatorEndedText); }

const UINT kFineResolution = 1;  // milliseconds

// Raises the system timer's resolution while a period below 30 ms is in force, and gives it back
// as soon as none is: a raised resolution costs the whole machine power, so it is held no longer
// than the short period it serves. While it is held, the system is asked to honour it although
// the program's windows are minimized.
void SetTimerResolution(int fine) {
    if (fine && !TimerResolutionRaised) {
        TimerResolutionRaised = timeBeginPeriod(kFineResolution) == TIMERR_NOERROR;
        if (TimerResolutionRaised) HonourTimerResolution(1);
    } else if (!fine && TimerResolutionRaised) {
        timeEndPeriod(kFineResolution);
        HonourTimerResolution(0);
        TimerResolutionRaised = 0;
    }
}

// Each [Options] key's own step, Apply<Key>: puts the value the latest load left in force.
// |loaded|: a load read the file since the last step; |timerRunning|: the poll timer runs (at
// creation the caller starts it with the period in force).

void ApplyFollowSimulator(HWND, int, int loaded) {
    if (loaded) OnSimulatorWindowGone = FollowSimulator ? SimulatorWindowGone : nullptr;
}

// Logs a PollPeriod the load could not take, and puts a changed period in force: the cycle
// spacing, the timer's resolution and, when |timerRunning|, the poll timer. A file without
// [Options] leaves the default period and its spacing of half a period in force, and makes no
// call at all.
void ApplyPollPeriod(HWND window, int timerRunning, int loaded) {
    if (!loaded) return;
    if (RejectedPollPeriod[0] != '\0') {
        char text[kValueTextSize + 96];
        FormatRejectedPollPeriodText(text, sizeof text, RejectedPollPeriod, (int)kMinPollPeriod, (int)kMaxPollPeriod,
                                     (int)kDefaultPollPeriod);
        LogLine(text);
    }
    if (PollPeriod == PollPeriodInForce) return;
    PollPeriodInForce = PollPeriod;
    CycleSpacing = PollPeriod / 2;
    SetTimerResolution(PollPeriod < (uint32_t)kFinePollPeriodBelow);
    if (timerRunning) SetTimer(window, kPollTimerId, PollPeriod, nullptr);  // replaces it
}

void ApplyTimingReport(HWND, int, int loaded) {
    if (loaded) SetTimingReportPeriod(TimingReportPeriod);
}

// At every reload tick, whether the file was read or not: an icon the shell refused (a busy
// shell at logon gives no word when it is ready) is tried again until it is there.
void ApplyTrayIcon(HWND window, int, int) { ApplyTrayIconSetting(window); }

// After a reload tick or the first load: every [Options] key's step, in the list's order.
#define APPLY_SETTING_Logging(id)  // the log's own, read as it opens
#define APPLY_SETTING_Options(id) Apply##id(window, timerRunning, loaded);
#define APPLY_SETTING(id, section, ...) APPLY_SETTING_##section(id)
void ApplyOptions(HWND window, int timerRunning) {
    int loaded = OptionsLoadSeen != MappingTableLoads;
    OptionsLoadSeen = MappingTableLoads;
    SETTINGS(APPLY_SETTING)
}
#undef APPLY_SETTING

}  // namespace

// Set once the session's end or the console's close has run the whole shutdown before its
// answer: what the process still does after that (the window's end, WinMain's end) may be cut
// short by the system at any moment, so it runs no shutdown again.
static int ShutdownAnswered;

void Shutdown(void) {
    if (ShutdownAnswered) return;
    CloseTrayIcon();  // while the window it belongs to still exists
    CloseLink();
    RelinquishDevices();
    CloseLogFile();
    SetTimerResolution(0);
}

// Shuts down and destroys the window; WM_DESTROY then ends the message loop.
static void CloseProgram(HWND window) {
    CloseHeldBack = 0;
    Shutdown();
    DestroyWindow(window);
}

// The end of the session, or the console's close: the system may end the process at any moment
// once this has been answered (WM_ENDSESSION returned, the console handler's event set), so the
// program shuts down now, and all of it comes before the answer: the console's place saved as
// its console closes, the closing banner written, the devices given back. The banner goes to the
// log file alone: a console opened for it would have to be closed, and its place saved, after
// that moment, and the user has just closed one, or is signing out. Inside a box the devices, the
// link and the log are given back at once, and the tick that showed the box ends the program
// once it is done.
static void EndNow(HWND window) {
    OpenNoConsoleAgain();
    Shutdown();
    // A close gives the devices back twice, in its own shutdown and in WinMain's; here both come
    // before the answer, and none is left for after it.
    Shutdown();
    ShutdownAnswered = 1;
    if (BusyFlag) {
        CloseHeldBack = 1;
    } else {
        CloseProgram(window);
    }
}

// A console close, carried from the console's control thread to this one. That thread waits on
// the event, set once the shutdown has run, and gives up waiting after kConsoleCloseWait.
static const UINT kConsoleClosingMessage = WM_APP + 1;
static HANDLE ConsoleCloseDone;

// The system ends a process whose handler has not returned from a close within the hung-program
// time-out, 5 seconds unless a user changed it; the wait stops well before, so the handler
// returns by itself even when this thread is stuck (a send to a frozen simulator, say).
static const DWORD kConsoleCloseWait = 4000;  // milliseconds

// On the console's control thread: asks the window thread to end the program and waits for it.
// Nothing is locked here, so the shutdown's own log lines can take the log's lock.
static void EndFromConsole(void) {
    if (!PostMessageA(OwnWindow, kConsoleClosingMessage, 0, 0)) return;
    WaitForSingleObject(ConsoleCloseDone, kConsoleCloseWait);
}

void EndOnConsoleClose(void) {
    ConsoleCloseDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Without the event the handler could not tell when the end is done: it keeps its pause.
    if (ConsoleCloseDone != nullptr) OnConsoleClose = EndFromConsole;
}

// Returns 1 when the tick ended the program.
static int DispatchTick(HWND window, UINT_PTR id) {
    if (id == kPollTimerId) NotePollTick(PollPeriodInForce, BusyFlag);  // lost or not, it came
    if (BusyFlag) {
        // A box is up or a reload runs: this tick is lost, but the tray icon tells the box's error.
        TendTrayIcon(AwaitingSimulator, 0);
        WatchConfigurationCheck(window);
        return 0;
    }

    if (id == kPollTimerId) {
        // The simulator's window is looked for once, at the first tick, and kept: the program
        // runs beside one simulator session. When that simulator ends, sends to its window fail
        // and are reported; a simulator started again is a new window of a new host process,
        // and the user starts the program again with it. FollowSimulator changes that: the
        // program waits for the simulator, at start and whenever it ends, and takes up each new
        // window as it comes; while it waits the devices stay held and keep their last reports.
        if (SimulatorWindow == nullptr) {
            SimulatorWindow = FindWindowExA(nullptr, nullptr, "FS98MAIN", nullptr);
            if (SimulatorWindow == nullptr) {
                if (!FollowSimulator) {
                    ReportError(0, kSimulatorNotFoundText);
                    CloseProgram(window);
                    return 1;
                }
                if (!AwaitingSimulator) LetGoOfSimulator(kSimulatorWaitingText);
            } else if (AwaitingSimulator) {
                AwaitingSimulator = 0;
                HoldReports(0);
                LogLine(kSimulatorFoundText);
            }
        } else if (FollowSimulator && !IsWindow(SimulatorWindow)) {
            LetGoOfSimulator(kSimulatorEndedText);
        }
        if (!AwaitingSimulator) OpenLink();
        AcquisitionPass();  // its exchange may find the window gone: SimulatorWindowGone
        TendTrayIcon(AwaitingSimulator, 1);
        WatchConfigurationCheck(window);
    } else {
        uint32_t loadsBefore = MappingTableLoads;
        int64_t begun = BeginTimedSpan();
        BusyFlag = 1;
        LoadConfiguration();
        BusyFlag = 0;
        // A tick that finds the file as it was reads nothing, and is no load to report.
        if (MappingTableLoads != loadsBefore) EndReloadSpan(begun);
        ApplyOptions(window, 1);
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
        ApplyOptions(window, 0);
        SetTimer(window, kPollTimerId, PollPeriodInForce, nullptr);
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

    // Log-off and shut-down reach a program with windows as these two messages, not as console
    // events. Ending the session is agreed to; when it does end, the program shuts down at once,
    // since the system may end the process at any time after WM_ENDSESSION returns.
    case WM_QUERYENDSESSION:
        return TRUE;

    case WM_ENDSESSION:
        if (wParam) EndNow(window);
        return 0;

    case kConsoleClosingMessage:
        EndNow(window);
        SetEvent(ConsoleCloseDone);
        return 0;

    case WM_TIMER:
        if (DispatchTick(window, wParam)) return 0;
        return DefWindowProcA(window, message, wParam, lParam);

    default:
        if (HandleTrayMessage(window, message, wParam, lParam)) return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
