// Binds the driver's library at run time. The program must start on a machine without the driver
// (the user then reads why in the log), so nothing here is linked against the library: it is
// looked for once, beside the program and in the system folders only, so that a stray copy on the
// search path or in the working folder is never picked up.
#include "feeder/driver.h"

namespace {

typedef BOOL (*EnabledFunction)(void);
typedef int32_t (*StatusFunction)(uint32_t);
typedef BOOL (*DeviceFunction)(uint32_t);
typedef void (*RelinquishFunction)(uint32_t);
typedef BOOL (*UpdateFunction)(uint32_t, void*);

int BindingTried;
HMODULE DriverLibrary;
EnabledFunction EnabledEntry;
StatusFunction StatusEntry;
DeviceFunction AcquireEntry;
RelinquishFunction RelinquishEntry;
DeviceFunction ResetEntry;
UpdateFunction UpdateEntry;

// GetProcAddress hands out a generic function pointer; going through void(*)(void) tells the
// compiler the cast to the real signature is meant.
typedef void (*AnyFunction)(void);

AnyFunction FindEntry(const char* name) {
    return (AnyFunction)GetProcAddress(DriverLibrary, name);
}

// Loads the library and looks up all six functions, once per run. Leaves every entry null unless
// all six were found, so the driver is either wholly there or counts as not enabled.
void BindDriver(void) {
    if (BindingTried) return;
    BindingTried = 1;
    DriverLibrary = LoadLibraryExA(DRIVER_LIBRARY_NAME, NULL,
                                   LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (DriverLibrary == NULL) return;
    AnyFunction enabled = FindEntry("vJoyEnabled");
    AnyFunction status = FindEntry("GetVJDStatus");
    AnyFunction acquire = FindEntry("AcquireVJD");
    AnyFunction relinquish = FindEntry("RelinquishVJD");
    AnyFunction reset = FindEntry("ResetVJD");
    AnyFunction update = FindEntry("UpdateVJD");
    if (!enabled || !status || !acquire || !relinquish || !reset || !update) {
        FreeLibrary(DriverLibrary);
        DriverLibrary = NULL;
        return;
    }
    EnabledEntry = (EnabledFunction)enabled;
    StatusEntry = (StatusFunction)status;
    AcquireEntry = (DeviceFunction)acquire;
    RelinquishEntry = (RelinquishFunction)relinquish;
    ResetEntry = (DeviceFunction)reset;
    UpdateEntry = (UpdateFunction)update;
}

}  // namespace

BOOL vJoyEnabled(void) {
    BindDriver();
    return EnabledEntry ? EnabledEntry() : FALSE;
}

int32_t GetVJDStatus(uint32_t device) {
    BindDriver();
    return StatusEntry ? StatusEntry(device) : 0;
}

BOOL AcquireVJD(uint32_t device) {
    BindDriver();
    return AcquireEntry ? AcquireEntry(device) : FALSE;
}

void RelinquishVJD(uint32_t device) {
    BindDriver();
    if (RelinquishEntry) RelinquishEntry(device);
}

BOOL ResetVJD(uint32_t device) {
    BindDriver();
    return ResetEntry ? ResetEntry(device) : FALSE;
}

BOOL UpdateVJD(uint32_t device, void* report) {
    BindDriver();
    return UpdateEntry ? UpdateEntry(device, report) : FALSE;
}
