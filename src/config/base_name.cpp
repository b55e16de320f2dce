// The base name: the executable's full path without its extension. Every file of the program
// (the .ini, the .log, the tray menu's check report) is this name and its ending.
#include <cstdio>
#include <cstring>

#include "config/paths.h"

char ProgramPath[kPathSize];
char BaseName[kPathSize];
int32_t BaseNameLength;

int DeriveBaseName(HINSTANCE instance) {
    // Its own limit, below the buffer's: every ending written after the base name must fit.
    int32_t written = ReadProgramPath(instance, ProgramPath, kProgramPathSize);
    BaseName[0] = '\0';
    BaseNameLength = 0;
    if (written < 0) return 0;  // cut to the buffer: it would name other files

    // The last '.' anywhere in the path, even inside a folder name: D:\My.Tools\feeder gives
    // D:\My. A path without any '.' (or no path at all) leaves the empty name, so the files land
    // in the current directory as ".ini" and ".log".
    const char* dot = strrchr(ProgramPath, '.');
    if (dot != nullptr) {
        BaseNameLength = (int32_t)(dot - ProgramPath);
        memcpy(BaseName, ProgramPath, (size_t)BaseNameLength);
        BaseName[BaseNameLength] = '\0';
    }
    return 1;
}

int FormatProgramFile(char* out, const char* ending) {
    // By its length: the base name's buffer may hold an ending after it (the tests write one).
    int length = BaseNameLength < 0 ? 0 : BaseNameLength;
    if (snprintf(out, kPathSize, "%.*s%s", length, BaseName, ending) < kPathSize) return 1;
    out[0] = '\0';
    return 0;
}
