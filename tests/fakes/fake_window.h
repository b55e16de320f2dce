// A fake of the window manager for the shell's tests: one thread's message queue with timers
// that fire on the virtual clock, messages a test schedules for a given time, window classes and
// windows whose procedures are really called, and the simulator's window to be found or not.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace fake {

// The window FindWindowExA gives for class "FS98MAIN"; null (the default) when the simulator
// does not run. A simulator that comes back after it was gone is a new window with a handle of
// its own, as a new simulator process makes; IsWindow says no for the old handle from then on.
void SetSimulatorWindowPresent(bool present);
HWND SimulatorWindowHandle();

// timeBeginPeriod/timeEndPeriod calls so far, and the resolution requests still standing.
int RaisedResolutions();

// Posts |message| to the own window (the first window created) once the virtual clock reaches
// |atTick| (an absolute GetTickCount value).
void PostAt(uint32_t atTick, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Another thread acts once the virtual clock reaches |atTick|: |action| runs while the window
// thread waits for its next message (in GetMessageA or a box's modal loop), as a thread the
// system starts in the process would, e.g. the console's control handler.
void RunAt(uint32_t atTick, void (*action)(void));

// GetMessageA gives up (returning WM_QUIT with wParam 99) once the virtual clock passes this
// absolute tick, so a test whose program never ends still ends. Default: 10 virtual minutes.
void SetRunLimit(uint32_t atTick);

// Runs the modal loop of a box the way Windows does: delivers, to their window procedures, the
// messages posted to the thread, and the timer ticks due and the messages posted for the next
// |milliseconds| of virtual time, then returns. Meant to be called from a message-box hook, or
// from a wait hook as the window thread at work while another thread waits.
void PumpFor(uint32_t milliseconds);

// Called by DispatchMessageA with each message before its window procedure gets it, so a test
// can act at the moment a given message arrives. Null (the default) for none.
void SetDispatchHook(void (*hook)(const MSG& message));

// The class registered last, and the window created last, as the program asked for them.
const WNDCLASSA& RegisteredClass();
struct CreatedWindow {
    DWORD exStyle;
    const char* className;
    const char* title;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
};
const CreatedWindow& LastCreatedWindow();
bool WindowExists(HWND window);
// The class of a window this fake knows (the program's own, the simulator's while it runs); null
// for any other handle.
const char* WindowClassName(HWND window);

// Windows created and not destroyed yet, and timers running.
int LiveWindows();
int LiveTimers();

}  // namespace fake
