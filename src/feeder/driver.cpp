// Binds the driver's library at run time. The program must start on a machine without the driver
// (the user then reads why in the log), so nothing here is linked against the library: it is
// looked for once, beside the program and in the system folders only, so that a stray copy on the
// search path or in the working folder is never picked up.
#include "feeder/driver.h"

#include <cstdio>
#include <cstring>

#include "config/paths.h"
#include "log/log_line.h"

// The log's line reads the system's codes by these numbers.
static_assert(kLoadErrorNotFound == ERROR_MOD_NOT_FOUND && kLoadErrorLacksFunction == ERROR_PROC_NOT_FOUND &&
                  kLoadErrorBadFormat == ERROR_BAD_EXE_FORMAT,
              "the load errors' codes");

namespace {

// The driver that is not there answers every call with its result type's zero: FALSE, status 0,
// or nothing.
template <typename Result, typename... Parameters>
Result DRIVER_CALL AbsentCall(Parameters...) {
    return Result();
}

// GetProcAddress hands out a generic function pointer; going through void(*)(void) tells the
// compiler the cast to the real signature is meant.
typedef void (*AnyFunction)(void);

const DriverTable* HandedTable;  // a table handed in; null: the library's
int LibraryTried;                // the library is looked for once per run, found or not
DriverTable LibraryTable;        // what that binding left

}  // namespace

uint32_t DriverLoadError;
const char* DriverMissingFunction;

#define DRIVER_NAME(name, ...) #name,
const char* const DriverFunctionNames[kDriverFunctionCount] = {DRIVER_FUNCTIONS(DRIVER_NAME)};
#undef DRIVER_NAME

#define DRIVER_NEED(name, need, ...) need,
const DriverNeed DriverFunctionNeeds[kDriverFunctionCount] = {DRIVER_FUNCTIONS(DRIVER_NEED)};
#undef DRIVER_NEED

namespace {

// An absent driver's entry: the zero-answering call for a required function, null for an
// optional one.
template <DriverNeed need, typename Result, typename... Parameters>
constexpr auto AbsentEntry() {
    if constexpr (need == kDriverRequired) {
        return &AbsentCall<Result, Parameters...>;
    } else {
        return (Result(DRIVER_CALL*)(Parameters...))nullptr;
    }
}

}  // namespace

#define ABSENT_ENTRY(name, need, ...) AbsentEntry<need, __VA_ARGS__>(),
const DriverTable AbsentDriver = {DRIVER_FUNCTIONS(ABSENT_ENTRY)};
#undef ABSENT_ENTRY

namespace {

// A full path of the library: no longer than a path of the program's own files.
enum { kLibraryPathSize = kProgramPathSize };

// Whether LoadLibraryExA knows the LOAD_LIBRARY_SEARCH_* flags: Windows 8 and later do, and
// Windows 7 (or Vista) with the update that brought them; the same update brought
// AddDllDirectory, whose presence is the documented test. Without them LoadLibraryExA refuses
// the flags outright (ERROR_INVALID_PARAMETER), wherever the library lies.
int SearchFlagsKnown(void) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel != NULL && GetProcAddress(kernel, "AddDllDirectory") != NULL;
}

// Writes into |out| (kLibraryPathSize bytes) |folderLength| bytes of |folder|, a backslash unless
// the folder ends in one, and the library's name. Returns 0, writing nothing whole, when there is
// no folder or the path does not fit: a cut path would name another file.
int FormatLibraryPath(char* out, const char* folder, size_t folderLength) {
    if (folderLength == 0) return 0;
    char last = folder[folderLength - 1];
    int separator = last == '\\' || last == '/' ? 0 : 1;
    size_t length = folderLength + (size_t)separator + sizeof DRIVER_LIBRARY_NAME - 1;
    if (length + 1 > kLibraryPathSize) return 0;
    memcpy(out, folder, folderLength);
    if (separator) out[folderLength] = '\\';
    memcpy(out + folderLength + separator, DRIVER_LIBRARY_NAME, sizeof DRIVER_LIBRARY_NAME);
    return 1;
}

// The library beside the program: the folder of the program's own path. 0 when that path or the
// library's does not fit.
int FormatProgramFolderPath(char* out) {
    char program[kLibraryPathSize];
    if (ReadProgramPath(NULL, program, kLibraryPathSize) <= 0) return 0;
    return FormatLibraryPath(out, program, FileNameStart(program));
}

// The library in the system folder (for a 32-bit program on 64-bit Windows, the system's
// redirection makes that SysWOW64). 0 when the folder or the library's path does not fit.
int FormatSystemFolderPath(char* out) {
    char folder[kLibraryPathSize];
    // A folder too long for the buffer comes back as the size it needs, with nothing copied.
    UINT length = GetSystemDirectoryA(folder, kLibraryPathSize);
    if (length == 0 || length >= kLibraryPathSize) return 0;
    return FormatLibraryPath(out, folder, length);
}

// Loads the library from the program's folder, then the system folder. Where the search flags
// are known, LoadLibraryExA looks in both itself. Where they are not, the library is loaded by
// full path from each folder in turn, with the altered search, so that the libraries it needs in
// turn are looked for from its own folder first; and the current folder is first taken out of
// the search for good, so that none of them is picked up there. Returns the library, or null with
// the error to report in |error|: a file that is there but does not load says more than one
// that is not there at all.
HMODULE LoadDriverLibrary(DWORD* error) {
    if (SearchFlagsKnown()) {
        HMODULE library = LoadLibraryExA(DRIVER_LIBRARY_NAME, NULL,
                                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        *error = library == NULL ? GetLastError() : 0;
        return library;
    }
    SetDllDirectoryA("");
    *error = ERROR_MOD_NOT_FOUND;
    char path[kLibraryPathSize];
    int (*const folders[])(char*) = {FormatProgramFolderPath, FormatSystemFolderPath};
    for (int (*formatPath)(char*) : folders) {
        if (!formatPath(path)) continue;
        HMODULE library = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (library != NULL) {
            *error = 0;
            return library;
        }
        if (*error == ERROR_MOD_NOT_FOUND) *error = GetLastError();
    }
    return NULL;
}

}  // namespace

// The table is filled only once every required function was found: a library that lacks one is
// given back whole, and a half-bound table never reaches the feeder. An optional function it lacks
// leaves its entry null.
int BindDriverLibrary(DriverTable* table) {
    *table = AbsentDriver;
    DWORD loadError = 0;
    HMODULE library = LoadDriverLibrary(&loadError);
    if (library == NULL) {
        DriverLoadError = loadError;
        DriverMissingFunction = NULL;
        return 0;
    }
    AnyFunction found[kDriverFunctionCount];
    const char* missing = NULL;
    for (int i = 0; i < kDriverFunctionCount; ++i) {
        found[i] = (AnyFunction)GetProcAddress(library, DriverFunctionNames[i]);
        if (found[i] == NULL && missing == NULL && DriverFunctionNeeds[i] == kDriverRequired) {
            missing = DriverFunctionNames[i];
        }
    }
    if (missing != NULL) {
        FreeLibrary(library);
        DriverLoadError = ERROR_PROC_NOT_FOUND;
        DriverMissingFunction = missing;
        return 0;
    }
    DriverLoadError = 0;
    DriverMissingFunction = NULL;
    int i = 0;
#define BIND_ENTRY(name, ...) table->name = (name##Function*)found[i++];
    DRIVER_FUNCTIONS(BIND_ENTRY)
#undef BIND_ENTRY
    return 1;
}

const DriverTable* DriverInUse(void) {
    if (HandedTable != NULL) return HandedTable;
    if (!LibraryTried) {
        LibraryTried = 1;
        BindDriverLibrary(&LibraryTable);
    }
    return &LibraryTable;
}

void UseDriverTable(const DriverTable* table) {
    HandedTable = table;
}
