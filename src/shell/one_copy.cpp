// One copy per folder. A second start of the same program file (a double-click too many) would
// find every device held, could not open the log the first copy holds, and on the first copy's
// end would truncate that log: it shows one box and ends before it touches anything. Copies in
// other folders, or under other names, have files of their own and run side by side.
#include <cstdio>

#include "config/paths.h"
#include "log/log.h"
#include "platform/ascii.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

const char kCopyNamePrefix[] = "Local\\Quillmere:";

HANDLE CopyMutex;  // held from the start of WinMain to its end

}  // namespace

// The name is the prefix, then the path with each backslash made a slash (the namespace allows
// none after its own) and ASCII letters upper-cased (the system compares names by case, paths it
// does not). A path too long for the documented MAX_PATH limit on names is folded into its
// 64-bit FNV-1a hash, which two different paths are most unlikely to share.
void FormatCopyName(char* out, uint32_t size, const char* path) {
    uint32_t at = (uint32_t)snprintf(out, size, "%s", kCopyNamePrefix);
    uint64_t hash = 14695981039346656037ull;
    uint32_t i = 0;
    for (; path[i] != '\0'; ++i) {
        char c = path[i] == '\\' ? '/' : AsciiUpper(path[i]);
        hash = (hash ^ (uint8_t)c) * 1099511628211ull;
        if (at + 1 < size) out[at++] = c;
    }
    if ((uint64_t)(sizeof kCopyNamePrefix - 1) + i + 1 > size) {
        snprintf(out, size, "%s%016llX", kCopyNamePrefix, (unsigned long long)hash);
        return;
    }
    out[at] = '\0';
}

int AnotherCopyRuns(void) {
    // No path: no name, and the program runs rather than refuse to.
    if (ProgramPath[0] == '\0') return 0;
    char name[MAX_PATH];
    FormatCopyName(name, sizeof name, ProgramPath);
    CopyMutex = CreateMutexA(nullptr, FALSE, name);
    DWORD error = GetLastError();
    if (CopyMutex != nullptr && error == ERROR_ALREADY_EXISTS) {
        ReleaseCopyMark();  // the first copy's object: not ours to keep open
        return 1;
    }
    if (CopyMutex != nullptr) return 0;
    // A copy started at another level (one elevated, one not) holds a mutex this one may not
    // open; any other failure says nothing about a copy, and the program runs.
    return error == ERROR_ACCESS_DENIED;
}

void ReleaseCopyMark(void) {
    if (CopyMutex == nullptr) return;
    CloseHandle(CopyMutex);
    CopyMutex = nullptr;
}
