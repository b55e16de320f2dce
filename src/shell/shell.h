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

// From now on a close of the console (its close button, End Task) ends the program the orderly
// way, through the thread of the program's window (OwnWindow, set before this is called), before
// the system ends the process. Without the means to wait for that (no event could be made) the
// console's handler keeps its plain pause.
void EndOnConsoleClose(void);

// While |honour| is set, asks the system to honour this process's raised timer resolution even
// though its windows are minimized; cleared, leaves the choice to the system again. Does nothing
// where the system has no such request.
void HonourTimerResolution(int honour);

// The box a second copy shows before it ends.
#define ALREADY_RUNNING_TEXT "Quillmere is already running from this folder"

// Writes into |out| (|size| bytes, at most MAX_PATH for the system) the name of the mutex that
// marks a copy running from |path|: in the session's namespace, the same for every spelling of
// the path that differs only in ASCII case.
void FormatCopyName(char* out, uint32_t size, const char* path);

// Marks this copy as running from its program file, for the rest of the process. Returns 1 when
// another copy of the same file already runs (this one must end untouched), 0 otherwise,
// including when the mark cannot be made at all.
int AnotherCopyRuns(void);
// Gives the mark back as the program ends, so a copy started right after finds none.
void ReleaseCopyMark(void);

#ifndef _WIN32
// On Windows the system calls it; natively the tests do.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
#endif
