// The application shell: the entry point, the hidden window with its two timers, and the
// orderly shutdown.
#pragma once

#include <cstdint>

#include "platform/win32.h"

enum {
    kPollTimerId = 1010,   // its period: PollPeriod of the configuration (kDefaultPollPeriod without one)
    kReloadTimerId = 1020,
    kReloadPeriod = 1000,  // milliseconds
};

// The program's own window; null until CreateWindowExA has returned.
extern HWND OwnWindow;
// Set by a WM_CLOSE that arrived while a warning box was up; carried out at the next tick that
// finds the busy flag clear, so a shutdown never runs in the middle of a tick.
extern int CloseHeldBack;
// The poll timer's period as last set, and whether the system timer's resolution is raised for
// it (only while [Options] PollPeriod sets a period below 30 ms).
extern uint32_t PollPeriodInForce;
extern int TimerResolutionRaised;

// The window procedure of the own window: loads the configuration and starts the timers at
// creation, dispatches the ticks, and shuts down on close.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Closes the simulator link, relinquishes the acquired devices and closes the log, in that
// order. Harmless to run twice: what is not held is not given back again.
void Shutdown(void);

#ifndef _WIN32
// On Windows the system calls it; natively the tests do.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
#endif
