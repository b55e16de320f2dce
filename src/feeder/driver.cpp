// Binds the driver's library at run time. The program must start on a machine without the driver
// (the user then reads why in the log), so nothing here is linked against the library: it is
// looked for once, beside the program and in the system folders only, so that a stray copy on the
// search path or in the working folder is never picked up.
#include "feeder/driver.h"

namespace {

BOOL DRIVER_CALL AbsentEnabled(void) { return FALSE; }
int32_t DRIVER_CALL AbsentStatus(uint32_t) { return 0; }
BOOL DRIVER_CALL AbsentDeviceCall(uint32_t) { return FALSE; }
void DRIVER_CALL AbsentRelinquish(uint32_t) {}
BOOL DRIVER_CALL AbsentUpdate(uint32_t, void*) { return FALSE; }

// GetProcAddress hands out a generic function pointer; going through void(*)(void) tells the
// compiler the cast to the real signature is meant.
typedef void (*AnyFunction)(void);

// In the order of DriverTable's entries.
const char* const kEntryNames[6] = {
    "vJoyEnabled", "GetVJDStatus", "AcquireVJD", "RelinquishVJD", "ResetVJD", "UpdateVJD",
};

const DriverTable* HandedTable;  // a table handed in; null: the library's
int LibraryTried;                // the library is looked for once per run, found or not
DriverTable LibraryTable;        // what that binding left

}  // namespace

const DriverTable AbsentDriver = {
    AbsentEnabled, AbsentStatus, AbsentDeviceCall, AbsentRelinquish, AbsentDeviceCall, AbsentUpdate,
};

// The table is filled only once all six were found: a library that lacks one function is given
// back whole, and a half-bound table never reaches the feeder.
int BindDriverLibrary(DriverTable* table) {
    *table = AbsentDriver;
    HMODULE library = LoadLibraryExA(DRIVER_LIBRARY_NAME, NULL,
                                     LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == NULL) return 0;
    AnyFunction found[6];
    int missing = 0;
    for (int i = 0; i < 6; ++i) {
        found[i] = (AnyFunction)GetProcAddress(library, kEntryNames[i]);
        if (found[i] == NULL) missing = 1;
    }
    if (missing) {
        FreeLibrary(library);
        return 0;
    }
    table->vJoyEnabled = (DriverEnabledFunction*)found[0];
    table->GetVJDStatus = (DriverStatusFunction*)found[1];
    table->AcquireVJD = (DriverDeviceFunction*)found[2];
    table->RelinquishVJD = (DriverRelinquishFunction*)found[3];
    table->ResetVJD = (DriverDeviceFunction*)found[4];
    table->UpdateVJD = (DriverUpdateFunction*)found[5];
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
