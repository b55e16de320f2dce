// What the shell's files share among themselves: the console close's hand-off, the timer
// resolution request, and the one-copy mark. Nothing outside src/shell calls these but the tests.
#pragma once

#include <cstdint>

#include "platform/win32.h"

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
// The box a program shows whose path the system does not give whole.
#define PATH_TOO_LONG_TEXT "Quillmere's path is too long to use: move its folder to a shorter path"

// Writes into |out| (|size| bytes, at most MAX_PATH for the system) the name of the mutex that
// marks a copy running from |path|: in the session's namespace, the same for every spelling of
// the path that differs only in ASCII case.
void FormatCopyName(char* out, uint32_t size, const char* path);

// Marks this copy as running from its program file (ProgramPath, which DeriveBaseName read), for
// the rest of the process. Returns 1 when another copy of the same file already runs (this one
// must end untouched), 0 otherwise, including when the mark cannot be made at all.
int AnotherCopyRuns(void);
// Gives the mark back as the program ends, so a copy started right after finds none.
void ReleaseCopyMark(void);

// --- The icon in the notification area, [Options] TrayIcon (tray.cpp, tray_menu.cpp) ---
// Without the key none of these makes a single call.

enum {
    kTrayIconId = 1,
    // The message the notification area sends the own window about its icon: wParam the icon's
    // id, lParam the mouse message (WM_RBUTTONUP for a right click or the keyboard's menu key).
    kTrayCallbackMessage = WM_APP + 2,
    kTrayTipSize = 128,  // NOTIFYICONDATAA's szTip, its NUL included
};

// At the first load and at every reload tick, the file read or not: brings the icon into the
// notification area while TrayIcon says yes and it is not known to be there (an add the shell
// refused or timed out is tried again: a change first, which adopts an icon the add left there
// after all, then an add), removes it when the key no longer says yes.
void ApplyTrayIconSetting(HWND window);
// At each poll tick (|tickEnded| set at its end), and at each tick a box lets through: brings the
// icon's tip and form up to the program's state when that changed. |awaitingSimulator|:
// FollowSimulator is waiting for the simulator.
void TendTrayIcon(int awaitingSimulator, int tickEnded);
// The own window's messages that concern the icon: its callback (a click of either button opens
// the menu) and the shell's TaskbarCreated (the icon is added again). Returns 1 when |message|
// was one.
int HandleTrayMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Removes the icon, destroys its images and lets go of what its menu holds (a check still running
// is ended); every end of the program runs it, before its window goes. Harmless to run again.
void CloseTrayIcon(void);

// The menu (tray_menu.cpp): opened by a right click on the icon; runs the command chosen.
void OpenTrayMenu(HWND window);
// Looks whether a check the menu started has ended, or outrun its time: opens its report, or
// says why not. Called at each poll tick, lost or not, after the icon is tended; the icon may
// have gone meanwhile, the check not.
void WatchConfigurationCheck(HWND window);
// Ends a check still running and lets go of COM, at the end.
void CloseTrayMenu(void);
