// The entry point of quillmere-check: the program's own configuration beside it as the default,
// and how a typed path becomes one the profile calls can use, the one part that differs between
// Windows and the native build. It lives apart from the check's library so that the unit tests and the
// fuzz targets, which bring their own entry points, link the check without it.
#include <cstring>

#include "check/check.h"

#ifdef _WIN32

// A relative name would send the profile calls to the Windows folder: make every path full.
static void FullPath(const char* path, char* out, size_t size) {
    DWORD length = GetFullPathNameA(path, (DWORD)size, out, nullptr);
    if (length == 0 || length >= size) snprintf(out, size, "%s", path);
}

#else

// The native profile reader takes paths as they stand.
static void FullPath(const char* path, char* out, size_t size) { snprintf(out, size, "%s", path); }

#endif

int main(int argc, char** argv) {
    // Quillmere.ini in the checker's own folder: the file Quillmere.exe beside it reads.
    static char self[4096], defaultIni[4096 + sizeof kProgramIniName];
    ReadProgramPath(nullptr, self, sizeof self);
    FormatFileBeside(defaultIni, sizeof defaultIni, self, kProgramIniName);
    return RunCheckCommand(argc, argv, defaultIni, FullPath, stdout);
}
