// What the log's files share among themselves, and its tests: the file's opening, the console
// behind it and the console's control handler.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Creates (truncating) base name + ".log" and writes the opening banner, which opens the console.
// On failure no file is open and nothing is reported; the next line tries again. The caller holds
// the log's lock.
void OpenLogFile(void);
// Closes an open console (saving its place), then, unless |closeOnly|, opens a new one as the
// log's console is set up. The caller holds the log's lock (or is alone).
void ReopenConsole(int closeOnly);
// Writes bytes that already reached the log file to the console, opening one if none is open
// (unless BarConsole was called). The caller holds the log's lock.
void MirrorToConsole(const void* bytes, uint32_t length);
// From now on no console is opened: MirrorToConsole writes to an open console only. The caller
// holds the log's lock.
void BarConsole(void);
// The console's control handler: logs each event and reports it handled; a close first has the
// program end the orderly way (OnConsoleClose).
BOOL WINAPI ConsoleControlHandler(DWORD eventType);
// What ReadConsoleShowing and ShowConsoleWindow do; the caller holds the log's lock.
enum ConsoleShowing ReadConsoleShowingLocked(void);
void ShowConsoleLocked(int show);
