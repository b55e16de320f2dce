// Reading a program's version resource the way Explorer and an installer do, through the
// system's version API, so the test sees what a user would and not what our build meant to write.
#include <windows.h>

#include <cstdio>

#include "wintest.h"

namespace {

const char* const kStringNames[] = {
    "FileVersion", "ProductVersion", "ProductName", "FileDescription", "OriginalFilename",
    "LegalCopyright", "CompanyName", "InternalName",
};

// The resource's storage, big enough for any version block a program of ours carries.
BYTE VersionBlock[16384];

}  // namespace

// version-info EXE: prints the fixed part as "Fixed=FILE PRODUCT" (a.b.c.d each) and then one
// "Name=Value" line per string of the first translation the resource lists. 1 when the file has
// no version resource, or the resource no translation.
int RunVersionInfo(int argc, char** argv) {
    if (argc != 1) return 2;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[0], &ignored);
    if (size == 0 || size > sizeof VersionBlock) {
        fprintf(stderr, "version-info: no version resource in %s (size %lu, error %lu)\n", argv[0],
                (unsigned long)size, (unsigned long)GetLastError());
        return 1;
    }
    if (!GetFileVersionInfoA(argv[0], 0, size, VersionBlock)) {
        fprintf(stderr, "version-info: GetFileVersionInfoA failed (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(VersionBlock, "\\", (LPVOID*)&fixed, &length) || length < sizeof *fixed ||
        fixed->dwSignature != 0xFEEF04BD) {
        fprintf(stderr, "version-info: no fixed file information\n");
        return 1;
    }
    printf("Fixed=%lu.%lu.%lu.%lu %lu.%lu.%lu.%lu\n", (unsigned long)HIWORD(fixed->dwFileVersionMS),
           (unsigned long)LOWORD(fixed->dwFileVersionMS), (unsigned long)HIWORD(fixed->dwFileVersionLS),
           (unsigned long)LOWORD(fixed->dwFileVersionLS), (unsigned long)HIWORD(fixed->dwProductVersionMS),
           (unsigned long)LOWORD(fixed->dwProductVersionMS), (unsigned long)HIWORD(fixed->dwProductVersionLS),
           (unsigned long)LOWORD(fixed->dwProductVersionLS));
    WORD* translation = nullptr;
    if (!VerQueryValueA(VersionBlock, "\\VarFileInfo\\Translation", (LPVOID*)&translation, &length) ||
        length < 2 * sizeof(WORD)) {
        fprintf(stderr, "version-info: no translation listed\n");
        return 1;
    }
    for (const char* name : kStringNames) {
        char path[128];
        snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
        char* value = nullptr;
        if (VerQueryValueA(VersionBlock, path, (LPVOID*)&value, &length) && value != nullptr) {
            printf("%s=%s\n", name, value);
        }
    }
    return 0;
}
