// The entry point of quillmere-check, the one part of it that differs between Windows and the
// native build: where the program's own configuration lies, and how a typed path becomes one the
// profile calls can use. It lives apart from the check's library so that the unit tests and the
// fuzz targets, which bring their own entry points, link the check without it.
#include <cstring>

#include "check/check.h"

#ifdef _WIN32

// A relative name would send the profile calls to the Windows folder: make every path full.
static void FullPath(const char* path, char* out, size_t size) {
    DWORD length = GetFullPathNameA(path, (DWORD)size, out, nullptr);
    if (length == 0 || length >= size) snprintf(out, size, "%s", path);
}

// Quillmere.ini in the checker's own folder: the file Quillmere.exe beside it reads.
static void FindDefaultIni(char* out, size_t size) {
    char module[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    module[length < MAX_PATH ? length : MAX_PATH - 1] = '\0';
    char* slash = strrchr(module, '\\');
    if (slash != nullptr) {
        slash[1] = '\0';
    } else {
        module[0] = '\0';
    }
    snprintf(out, size, "%sQuillmere.ini", module);
}

#else

#include <unistd.h>

// The native profile reader takes paths as they stand.
static void FullPath(const char* path, char* out, size_t size) { snprintf(out, size, "%s", path); }

static void FindDefaultIni(char* out, size_t size) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    self[length > 0 ? length : 0] = '\0';
    char* slash = strrchr(self, '/');
    if (slash != nullptr) {
        slash[1] = '\0';
    } else {
        self[0] = '\0';
    }
    snprintf(out, size, "%sQuillmere.ini", self);
}

#endif

int main(int argc, char** argv) {
    static char defaultIni[4096 + 16];
    FindDefaultIni(defaultIni, sizeof defaultIni);
    return RunCheckCommand(argc, argv, defaultIni, FullPath, stdout);
}
