// The unit tests' driver functions, as a table and as a library. Tests of the feeder hand it the
// table; the binding, which looks the library up by name, gets the same functions from this
// fake's LoadLibraryExA and GetProcAddress, so the binding code runs unchanged in tests.
#include "fake_driver_table.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>

#include "fake_files.h"
#include "fake_journal.h"
#include "fake_power.h"

// The driver's names, in the list's order: the binding looks each one up by its name. Made here
// from the list, not taken from the feeder, which a test program of a lower subsystem does not link.
#define FAKE_NAME(name, ...) #name,
constexpr const char* kFakeFunctionNames[] = {DRIVER_FUNCTIONS(FAKE_NAME)};
const char* const fake::kDriverFunctionNames[fake::kDriverFunctionCount] = {DRIVER_FUNCTIONS(FAKE_NAME)};
#undef FAKE_NAME

namespace {

enum DriverCall {
    kEnabled, kStatus, kAcquire, kRelinquish, kReset, kUpdate,
    kAxisExist, kButtonNumber, kDiscPovNumber, kContPovNumber, kOwnerPid, kMatch,
    kDriverCallCount
};
static_assert(sizeof kFakeFunctionNames / sizeof kFakeFunctionNames[0] == kDriverCallCount &&
                  (int)kDriverCallCount == (int)fake::kDriverFunctionCount,
              "one stand-in per function of the driver's list");
constexpr bool Named(DriverCall call, std::string_view name) { return name == kFakeFunctionNames[call]; }
static_assert(Named(kEnabled, "vJoyEnabled") && Named(kUpdate, "UpdateVJD") && Named(kAxisExist, "GetVJDAxisExist") &&
                  Named(kButtonNumber, "GetVJDButtonNumber") && Named(kDiscPovNumber, "GetVJDDiscPovNumber") &&
                  Named(kContPovNumber, "GetVJDContPovNumber") && Named(kOwnerPid, "GetOwnerPid") &&
                  Named(kMatch, "DriverMatch"),
              "the calls in the list's order");
const char* const* const kFunctionNames = kFakeFunctionNames;

// Any distinct non-null value serves: the fake never dereferences it.
HMODULE const kDriverModule = (HMODULE)(uintptr_t)0xD1D0;

int g_places = fake::kLibraryBesideProgram;
DWORD g_loadError = 0;  // what LoadLibraryExA fails with where it finds the file; 0: it loads
std::string g_systemFolder = "C:\\Windows\\system32";
bool g_functionMissing[kDriverCallCount];
BOOL g_enabled = TRUE;
int32_t g_status[fake::kFakeDeviceCount + 1];
BOOL g_acquireResult[fake::kFakeDeviceCount + 1];
uint8_t g_axes[fake::kFakeDeviceCount + 1];
int32_t g_buttons[fake::kFakeDeviceCount + 1];
int32_t g_continuousHats[fake::kFakeDeviceCount + 1];
int32_t g_fourWayHats[fake::kFakeDeviceCount + 1];
int32_t g_owner[fake::kFakeDeviceCount + 1];
WORD g_libraryVersion = 0x0219, g_driverVersion = 0x0219;
bool g_statusReady = false;
bool g_journal = true;
int g_callCounts[kDriverCallCount];
uint8_t g_lastReports[fake::kFakeDeviceCount + 1][fake::kFakeReportSize];
std::vector<fake::UpdateRecord> g_updates;
void (*g_hook)(const char*, uint32_t);

void PrepareDevices() {
    if (g_statusReady) return;
    g_statusReady = true;
    for (int d = 0; d <= fake::kFakeDeviceCount; ++d) {
        g_status[d] = kDeviceFree;
        g_acquireResult[d] = TRUE;
        g_axes[d] = 0xFF;
        g_buttons[d] = 128;
        g_continuousHats[d] = 4;
        g_fourWayHats[d] = 4;
        g_owner[d] = -1;
    }
}

bool ValidDevice(uint32_t device) { return device >= 1 && device <= (uint32_t)fake::kFakeDeviceCount; }

// A device the driver knows: a valid number whose status is not "missing".
bool DeviceThere(uint32_t device) { return ValidDevice(device) && g_status[device] != kDeviceMissing; }

// The driver takes a report, or a reset, only from the feeder that holds the device.
BOOL HeldByCaller(uint32_t device) { return ValidDevice(device) && g_status[device] == kDeviceOwned ? TRUE : FALSE; }

// Counts the call, calls the hook.
void Enter(DriverCall call, uint32_t device) {
    PrepareDevices();
    if (g_hook) g_hook(kFunctionNames[call], device);
    ++g_callCounts[call];
}

BOOL DRIVER_CALL FakeEnabled(void) {
    Enter(kEnabled, 0);
    if (g_journal) fake::Record("vJoyEnabled()=%d", g_enabled);
    return g_enabled;
}

int32_t DRIVER_CALL FakeStatus(uint32_t device) {
    Enter(kStatus, device);
    int32_t status = ValidDevice(device) ? g_status[device] : kDeviceMissing;
    if (g_journal) fake::Record("GetVJDStatus(%u)=%d", (unsigned)device, status);
    return status;
}

BOOL DRIVER_CALL FakeAcquire(uint32_t device) {
    Enter(kAcquire, device);
    // The driver hands a device only to the first feeder: one another holds, or one it does not
    // have, is refused whatever the scripted result.
    BOOL result = ValidDevice(device) && (g_status[device] == kDeviceOwned || g_status[device] == kDeviceFree) ? g_acquireResult[device] : FALSE;
    if (result && g_status[device] == kDeviceFree) g_status[device] = kDeviceOwned;
    if (g_journal) fake::Record("AcquireVJD(%u)=%d", (unsigned)device, result);
    return result;
}

void DRIVER_CALL FakeRelinquish(uint32_t device) {
    Enter(kRelinquish, device);
    if (ValidDevice(device) && g_status[device] == kDeviceOwned) g_status[device] = kDeviceFree;
    if (g_journal) fake::Record("RelinquishVJD(%u)", (unsigned)device);
}

BOOL DRIVER_CALL FakeReset(uint32_t device) {
    Enter(kReset, device);
    if (g_journal) fake::Record("ResetVJD(%u)", (unsigned)device);
    return HeldByCaller(device);
}

BOOL DRIVER_CALL FakeUpdate(uint32_t device, void* report) {
    Enter(kUpdate, device);
    if (ValidDevice(device)) memcpy(g_lastReports[device], report, fake::kFakeReportSize);
    if (g_journal) {
        fake::Record("UpdateVJD(%u)", (unsigned)device);
        fake::UpdateRecord record;
        record.device = device;
        memcpy(record.bytes, report, sizeof record.bytes);
        g_updates.push_back(record);
    }
    return HeldByCaller(device);
}

BOOL DRIVER_CALL FakeAxisExist(uint32_t device, uint32_t usage) {
    Enter(kAxisExist, device);
    BOOL result = DeviceThere(device) && usage >= 0x30 && usage <= 0x37 && ((g_axes[device] >> (usage - 0x30)) & 1u);
    if (g_journal) fake::Record("GetVJDAxisExist(%u,0x%X)=%d", (unsigned)device, (unsigned)usage, result);
    return result;
}

// The three counts: the scripted number for a device that is there, a failure's -1 otherwise.
int32_t AnswerCount(DriverCall call, uint32_t device, const int32_t* counts) {
    Enter(call, device);
    int32_t result = DeviceThere(device) ? counts[device] : -1;
    if (g_journal) fake::Record("%s(%u)=%d", kFunctionNames[call], (unsigned)device, result);
    return result;
}

int32_t DRIVER_CALL FakeButtonNumber(uint32_t device) { return AnswerCount(kButtonNumber, device, g_buttons); }
int32_t DRIVER_CALL FakeDiscPovNumber(uint32_t device) { return AnswerCount(kDiscPovNumber, device, g_fourWayHats); }
int32_t DRIVER_CALL FakeContPovNumber(uint32_t device) { return AnswerCount(kContPovNumber, device, g_continuousHats); }

int32_t DRIVER_CALL FakeOwnerPid(uint32_t device) {
    Enter(kOwnerPid, device);
    int32_t result = -1;
    if (DeviceThere(device) && g_status[device] == kDeviceOwned) result = (int32_t)GetCurrentProcessId();
    if (DeviceThere(device) && g_status[device] == kDeviceBusy) result = g_owner[device];
    if (g_journal) fake::Record("GetOwnerPid(%u)=%d", (unsigned)device, result);
    return result;
}

BOOL DRIVER_CALL FakeMatch(WORD* libraryVersion, WORD* driverVersion) {
    Enter(kMatch, 0);
    if (libraryVersion != nullptr) *libraryVersion = g_libraryVersion;
    if (driverVersion != nullptr) *driverVersion = g_driverVersion;
    BOOL result = g_libraryVersion == g_driverVersion;
    if (g_journal) {
        fake::Record("DriverMatch()=%d 0x%04X 0x%04X", result, (unsigned)g_libraryVersion, (unsigned)g_driverVersion);
    }
    return result;
}

const DriverTable kFakeTable = {FakeEnabled,      FakeStatus,        FakeAcquire,       FakeRelinquish,
                                FakeReset,        FakeUpdate,        FakeAxisExist,     FakeButtonNumber,
                                FakeDiscPovNumber, FakeContPovNumber, FakeOwnerPid,     FakeMatch};

typedef void (*AnyFunction)(void);

// The table's entry |call|, walked in the list's order.
AnyFunction FakeEntry(int call) {
    AnyFunction entries[kDriverCallCount];
    int i = 0;
#define FAKE_ENTRY(name, ...) entries[i++] = (AnyFunction)kFakeTable.name;
    DRIVER_FUNCTIONS(FAKE_ENTRY)
#undef FAKE_ENTRY
    return entries[call];
}

}  // namespace

namespace fake {

const DriverTable* DriverFunctions() { return &kFakeTable; }

void SetDriverLibraryPlaces(int places) { g_places = places; }

void SetDriverLibraryMissing(bool missing) { g_places = missing ? kLibraryNowhere : kLibraryBesideProgram; }

void SetDriverLibraryLoadError(DWORD code) { g_loadError = code; }

void SetSystemFolder(const char* folder) { g_systemFolder = folder; }

void SetDriverFunctionMissing(const char* name, bool missing) {
    for (int i = 0; i < kDriverCallCount; ++i) {
        if (strcmp(name, kFunctionNames[i]) == 0) g_functionMissing[i] = missing;
    }
}

void SetDriverEnabled(BOOL enabled) { g_enabled = enabled; }

void SetDeviceStatus(int device, int32_t status) {
    PrepareDevices();
    g_status[device] = status;
}

int32_t DeviceStatus(int device) {
    PrepareDevices();
    return g_status[device];
}

void SetAcquireResult(int device, BOOL result) {
    PrepareDevices();
    g_acquireResult[device] = result;
}

void SetDeviceAxes(int device, uint8_t usageBits) {
    PrepareDevices();
    g_axes[device] = usageBits;
}

void SetDeviceButtons(int device, int32_t count) {
    PrepareDevices();
    g_buttons[device] = count;
}

void SetDeviceHats(int device, int32_t continuous, int32_t fourWay) {
    PrepareDevices();
    g_continuousHats[device] = continuous;
    g_fourWayHats[device] = fourWay;
}

void SetDeviceOwner(int device, int32_t pid) {
    PrepareDevices();
    g_owner[device] = pid;
}

void SetDriverVersions(WORD library, WORD driver) {
    g_libraryVersion = library;
    g_driverVersion = driver;
}

void SetDriverJournal(bool on) { g_journal = on; }

void SetDriverHook(void (*hook)(const char* function, uint32_t device)) { g_hook = hook; }

const std::vector<UpdateRecord>& Updates() { return g_updates; }

const uint8_t* LastReport(int device) { return g_lastReports[device]; }

int DriverCallCount(const char* name) {
    for (int i = 0; i < kDriverCallCount; ++i) {
        if (strcmp(name, kFunctionNames[i]) == 0) return g_callCounts[i];
    }
    return 0;
}

int AllDriverCalls() {
    int n = 0;
    for (int count : g_callCounts) n += count;
    return n;
}

}  // namespace fake

namespace {

const DWORD kSearchFlags = 0x100 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR | 0x400 | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                           LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// The folder part of a path, its last separator included.
std::string FolderOf(const std::string& path) {
    size_t end = path.find_last_of("\\/");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

bool SamePath(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool IsFullPath(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':' && name[2] == '\\');
}

}  // namespace

// The process's error mode, which decides whether a library that fails to load (a damaged file, a
// missing dependency) holds the process in a system box first; it returns the mode before.
namespace {
UINT g_errorMode;
}
UINT SetErrorMode(UINT mode) {
    fake::Record("SetErrorMode(0x%X)", mode);
    UINT before = g_errorMode;
    g_errorMode = mode;
    return before;
}

// LoadLibraryExA as documented, for the driver's library: the LOAD_LIBRARY_SEARCH_* flags need a
// system that knows them, and none of them goes with LOAD_WITH_ALTERED_SEARCH_PATH (both fail with
// ERROR_INVALID_PARAMETER); the altered search wants a full path (a relative one is undefined, and
// fails here so that a test sees it). A bare name is found in the folders the flags name; a full
// path only where it points. A file that is found fails with the scripted load error, if any.
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD flags) {
    fake::Record("LoadLibraryExA(%s,0x%X)", fileName, (unsigned)flags);
    bool searchFlags = (flags & kSearchFlags) != 0;
    bool altered = (flags & LOAD_WITH_ALTERED_SEARCH_PATH) != 0;
    if ((searchFlags && !fake::DllSearchFlagsKnown()) || (searchFlags && altered) ||
        (altered && !IsFullPath(fileName))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string besideProgram = FolderOf(fake::ModulePath()) + "vJoyInterface.dll";
    bool rootFolder = !g_systemFolder.empty() && g_systemFolder.back() == '\\';
    std::string inSystemFolder = g_systemFolder + (rootFolder ? "" : "\\") + "vJoyInterface.dll";
    bool found = false;
    if (strchr(fileName, '\\') == nullptr && strchr(fileName, '/') == nullptr) {
        bool anyFolder = !searchFlags || (flags & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0;
        bool programFolder = anyFolder || (flags & LOAD_LIBRARY_SEARCH_APPLICATION_DIR) != 0;
        bool systemFolder = anyFolder || (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
        found = strcmp(fileName, "vJoyInterface.dll") == 0 &&
                ((programFolder && (g_places & fake::kLibraryBesideProgram)) ||
                 (systemFolder && (g_places & fake::kLibraryInSystemFolder)));
    } else {
        found = (SamePath(fileName, besideProgram) && (g_places & fake::kLibraryBesideProgram)) ||
                (SamePath(fileName, inSystemFolder) && (g_places & fake::kLibraryInSystemFolder));
    }
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (g_loadError != 0) {
        SetLastError(g_loadError);
        return nullptr;
    }
    return kDriverModule;
}

// The program only ever takes the current folder out of the search (""); that is recorded, and
// any folder is accepted, as the call accepts it.
BOOL SetDllDirectoryA(LPCSTR pathName) {
    fake::Record("SetDllDirectoryA(%s)", pathName == nullptr ? "null" : pathName[0] == '\0' ? "\"\"" : pathName);
    return TRUE;
}

// As documented: the length copied without the NUL, or, for a buffer too small, the size needed
// with the NUL and nothing copied.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    fake::Record("GetSystemDirectoryA(%u)", size);
    if (g_systemFolder.size() + 1 > size) return (UINT)g_systemFolder.size() + 1;
    memcpy(buffer, g_systemFolder.c_str(), g_systemFolder.size() + 1);
    return (UINT)g_systemFolder.size();
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    fake::Record("GetProcAddress(%s)", name);
    if (module == fake::KernelModule()) return fake::KernelProcAddress(name);
    if (module == kDriverModule) {
        for (int i = 0; i < kDriverCallCount; ++i) {
            if (strcmp(name, kFunctionNames[i]) == 0 && !g_functionMissing[i]) return (FARPROC)FakeEntry(i);
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    fake::Record("FreeLibrary()");
    if (module != kDriverModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
