// The file beside the program: the program keeps its configuration and its log in its own folder,
// and the tools shipped with it (quillmere-check, quillmere-plot) find those files from their own
// path, in the same folder. One reading of the program's path and one rule for its folder serve
// the program and both tools.
#include <cstdio>
#include <cstring>

#include "config/paths.h"

int32_t ReadProgramPath(HINSTANCE module, char* out, uint32_t size) {
    if (size == 0) return -1;
    DWORD written = GetModuleFileNameA(module, out, size);
    // A path that does not fit comes back cut to the buffer, with the buffer's size as its length
    // (unterminated on older systems).
    if (written >= size) {
        out[0] = '\0';
        return -1;
    }
    out[written] = '\0';
    return (int32_t)written;
}

size_t FileNameStart(const char* path) {
    size_t start = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
    }
    return start;
}

void FormatFileBeside(char* out, size_t size, const char* path, const char* name) {
    snprintf(out, size, "%.*s%s", (int)FileNameStart(path), path, name);
}
