// Files, the console and message boxes as the log sees them: CreateFileA/WriteFile on real files
// (a test reads the log's bytes back), a console whose text a test can read, its window's
// rectangle and minimized state, boxes that are dismissed at once, and an SRW lock that counts.
// Every call that changes something is recorded in the journal.
#pragma once

#include <string>

#include "platform/win32.h"

namespace fake {

// The window GetConsoleWindow reports while a console is open (null otherwise).
extern const HWND kConsoleWindow;

// Makes CreateFileA fail with ERROR_ACCESS_DENIED from now on (or succeed again).
void FailCreateFile(bool fail);
// Makes AllocConsole fail from now on (or succeed again).
void FailAllocConsole(bool fail);

// What IsIconic says of the console window, and the rectangle GetWindowRect reports for it
// (MoveWindow of the console changes it).
void SetConsoleMinimized(bool minimized);
void SetConsoleRect(RECT rect);

bool ConsoleIsOpen();
// How many consoles AllocConsole has opened so far.
int ConsolesOpened();
// The text written to the console that is open, or to the last one if none is open now.
std::string ConsoleText();
// The handler SetConsoleCtrlHandler added last, or null.
PHANDLER_ROUTINE ConsoleHandler();

// Called inside every MessageBoxA before it returns IDOK, as the box's modal loop would run
// pending timer ticks while the box is up. Null: the box is dismissed at once.
void SetMessageBoxHook(void (*hook)(void));

// How many times an SRW lock was taken, and whether one is held right now.
int LockAcquisitions();
bool LockHeld();

}  // namespace fake
