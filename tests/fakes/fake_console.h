// The console as the log sees it: a console whose text a test can read, its window's class,
// rectangle and minimized state, and the control handler it was given. Every call that changes something
// is recorded in the journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32.h"

// The log's tests reach the lock's counters through this header too.
#include "fake_lock.h"

namespace fake {

// The window GetConsoleWindow reports while a console is open (null otherwise).
extern const HWND kConsoleWindow;

// What IsIconic says of the console window, and the rectangle GetWindowRect reports for it
// (MoveWindow of the console changes it).
void SetConsoleMinimized(bool minimized);
// The console is a pseudo-console, as a terminal (Windows Terminal, say) hosts it: GetConsoleWindow
// still gives a window, the console host's stand-in of class PseudoConsoleWindow (a classic
// console's is of class ConsoleWindowClass). |shown| is what IsWindowVisible says of it: current
// console hosts show it whenever the terminal is shown, older ones never do.
void SetPseudoConsole(bool pseudo, bool shown = false);
void SetConsoleRect(RECT rect);

bool ConsoleIsOpen();
// How many consoles AllocConsole has opened so far.
int ConsolesOpened();
// How much of a console's text the fake keeps: enough for any test that reads it back, little
// enough that a long run's memory stays flat.
constexpr size_t kConsoleKept = 256 * 1024;
// The last kConsoleKept bytes written to the console that is open, or to the last one if none is
// open now (all of them, in a shorter run).
std::string ConsoleText();
// Every byte and every write that console took, however many ConsoleText still holds.
uint64_t ConsoleBytesWritten();
int ConsoleWrites();
// The bytes the fake holds for the console's text, whatever its length.
size_t ConsoleMemory();
// Whether ShowWindow has hidden the console's window (a console opened since is shown again).
bool ConsoleWindowHidden();
// ShowWindow of the console window, for the window fake: |command| applied, and whether the
// window was visible before.
BOOL ShowConsoleWindowCommand(int command);
// The handler SetConsoleCtrlHandler added last, or null.
PHANDLER_ROUTINE ConsoleHandler();

// For the file fake's WriteFile: whether |handle| is a console's, and the write to it.
bool IsConsoleHandle(HANDLE handle);
BOOL WriteConsoleText(LPCVOID buffer, DWORD toWrite, LPDWORD written);

}  // namespace fake
