// The base name: the executable's full path without its extension. Every file of the program
// (the .ini and the .log) is this name plus a 4-character suffix written at BaseNameLength.
#include <cstring>

#include "config/paths.h"

char BaseName[kBaseNameSize];
int32_t BaseNameLength;

int DeriveBaseName(HINSTANCE instance) {
    DWORD written = GetModuleFileNameA(instance, BaseName, kProgramPathSize);
    if (written >= kProgramPathSize) {
        // Cut to the buffer: it would name other files.
        BaseName[0] = '\0';
        BaseNameLength = 0;
        return 0;
    }
    BaseName[written] = '\0';  // no path at all leaves the empty name, below

    // The last '.' anywhere in the path, even inside a folder name: D:\My.Tools\feeder gives
    // D:\My. A path without any '.' leaves the empty name, so the files land in the current
    // directory as ".ini" and ".log".
    char* dot = strrchr(BaseName, '.');
    if (dot != nullptr) {
        *dot = '\0';
    } else {
        BaseName[0] = '\0';
    }
    BaseNameLength = (int32_t)strlen(BaseName);
    return 1;
}
