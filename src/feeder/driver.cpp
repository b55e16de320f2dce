// Binds the driver's library at run time. The program must start on a machine without the driver
// (the user then reads why in the log), so nothing here is linked against the library: it is
// looked for once, beside the program and in the system folders only, so that a stray copy on the
// search path or in the working folder is never picked up.
#include "feeder/driver.h"

#include <cstdio>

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

// The table is filled only once every required function was found: a library that lacks one is
// given back whole, and a half-bound table never reaches the feeder. An optional function it lacks
// leaves its entry null.
int BindDriverLibrary(DriverTable* table) {
    *table = AbsentDriver;
    HMODULE library = LoadLibraryExA(DRIVER_LIBRARY_NAME, NULL,
                                     LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == NULL) {
        DriverLoadError = GetLastError();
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

// The meanings name what the user can do: 126 also comes when a library the driver's library
// needs is missing, and 193 when the file is of the other bitness (or no library at all).
void FormatDriverLoadError(char* out, uint32_t size, uint32_t code, const char* missingFunction) {
    const char* meaning;
    switch (code) {
    case ERROR_MOD_NOT_FOUND:
        meaning = "it is neither beside the program nor in the system folder (or a library it needs is missing)";
        break;
    case ERROR_BAD_EXE_FORMAT:
        meaning = sizeof(void*) == 8 ? "the library is of the other bitness (a 64-bit program needs the x64 library)"
                                     : "the library is of the other bitness (a 32-bit program needs the x86 library)";
        break;
    case ERROR_PROC_NOT_FOUND:
        meaning = "the library lacks a function the program needs";
        break;
    default:
        meaning = "Windows could not load the library";
        break;
    }
    if (code == ERROR_PROC_NOT_FOUND && missingFunction != NULL) {
        snprintf(out, size, DRIVER_LIBRARY_NAME " not loaded: error %u, the library lacks the function %s",
                 (unsigned)code, missingFunction);
        return;
    }
    snprintf(out, size, DRIVER_LIBRARY_NAME " not loaded: error %u, %s", (unsigned)code, meaning);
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
