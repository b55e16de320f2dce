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

// Marks this copy as running from its program file, for the rest of the process. Returns 1 when
// another copy of the same file already runs (this one must end untouched), 0 otherwise,
// including when the mark cannot be made at all.
int AnotherCopyRuns(void);
// Gives the mark back as the program ends, so a copy started right after finds none.
void ReleaseCopyMark(void);
