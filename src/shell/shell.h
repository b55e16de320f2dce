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

// The window procedure of the own window: loads the configuration and starts the timers at
// creation, dispatches the ticks, and shuts down on close.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Closes the simulator link, relinquishes the acquired devices and closes the log, in that
// order. Harmless to run twice: what is not held is not given back again. Once the session's end
// or the console's close has run it (twice, before answering the system), it does nothing more.
void Shutdown(void);

#ifndef _WIN32
// On Windows the system calls it; natively the tests do.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
#endif
