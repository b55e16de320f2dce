// The entry point of quillmere-check: the program's own configuration beside it as the default,
// and the parts that differ between Windows and the native build: how a typed path becomes one
// the profile calls can use, and the driver, which only Windows has. It lives apart from the
// check's library so that the unit tests and the fuzz targets, which bring their own entry
// points, link the check without it.
#include <cstring>

#include "check/check.h"

#ifdef _WIN32

// A relative name would send the profile calls to the Windows folder: make every path full.
static void FullPath(const char* path, char* out, size_t size) {
    DWORD length = GetFullPathNameA(path, (DWORD)size, out, nullptr);
    if (length == 0 || length >= size) snprintf(out, size, "%s", path);
}

// The driver's library, from the same folders as the program takes it: beside the checker, then
// the system folder.
static int (*const BindDriver)(DriverTable*) = BindDriverLibrary;

#else

// The native profile reader takes paths as they stand.
static void FullPath(const char* path, char* out, size_t size) { snprintf(out, size, "%s", path); }
// Natively there is no driver: the report says it was not asked.
static int (*const BindDriver)(DriverTable*) = nullptr;

#endif

int main(int argc, char** argv) {
    // Quillmere.ini in the checker's own folder: the file Quillmere.exe beside it reads.
    static char self[kPathSize], defaultIni[kPathSize];
    ReadProgramPath(nullptr, self, sizeof self);
    FormatFileBeside(defaultIni, sizeof defaultIni, self, kProgramIniName);
    return RunCheckCommand(argc, argv, defaultIni, FullPath, BindDriver, stdout);
}
