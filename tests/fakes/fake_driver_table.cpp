// The unit tests' driver functions, as a table and as a library. Tests of the feeder hand it the
// table; the binding, which looks the library up by name, gets the same six functions from this
// fake's LoadLibraryExA and GetProcAddress, so the binding code runs unchanged in tests.
#include "fake_driver_table.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "fake_files.h"
#include "fake_journal.h"
#include "fake_power.h"

const char* const fake::kDriverFunctionNames[fake::kDriverFunctionCount] = {
    "vJoyEnabled", "GetVJDStatus", "AcquireVJD", "RelinquishVJD", "ResetVJD", "UpdateVJD",
};

namespace {

// In the order of fake::kDriverFunctionNames.
enum DriverCall { kEnabled, kStatus, kAcquire, kRelinquish, kReset, kUpdate, kDriverCallCount };
static_assert((int)kDriverCallCount == (int)fake::kDriverFunctionCount);
const char* const* const kFunctionNames = fake::kDriverFunctionNames;

// Any distinct non-null value serves: the fake never dereferences it.
HMODULE const kDriverModule = (HMODULE)(uintptr_t)0xD1D0;

int g_places = fake::kLibraryBesideProgram;
DWORD g_loadError = 0;  // what LoadLibraryExA fails with where it finds the file; 0: it loads
std::string g_systemFolder = "C:\\Windows\\system32";
bool g_functionMissing[kDriverCallCount];
BOOL g_enabled = TRUE;
int32_t g_status[fake::kFakeDeviceCount + 1];
BOOL g_acquireResult[fake::kFakeDeviceCount + 1];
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
        g_status[d] = 1;
        g_acquireResult[d] = TRUE;
    }
}

bool ValidDevice(uint32_t device) { return device >= 1 && device <= (uint32_t)fake::kFakeDeviceCount; }

BOOL DRIVER_CALL FakeEnabled(void) {
    if (g_hook) g_hook("vJoyEnabled", 0);
    ++g_callCounts[kEnabled];
    if (g_journal) fake::Record("vJoyEnabled()=%d", g_enabled);
    return g_enabled;
}

int32_t DRIVER_CALL FakeStatus(uint32_t device) {
    PrepareDevices();
    if (g_hook) g_hook("GetVJDStatus", device);
    ++g_callCounts[kStatus];
    int32_t status = ValidDevice(device) ? g_status[device] : 3;
    if (g_journal) fake::Record("GetVJDStatus(%u)=%d", (unsigned)device, status);
    return status;
}

BOOL DRIVER_CALL FakeAcquire(uint32_t device) {
    PrepareDevices();
    if (g_hook) g_hook("AcquireVJD", device);
    ++g_callCounts[kAcquire];
    BOOL result = ValidDevice(device) ? g_acquireResult[device] : FALSE;
    if (result && g_status[device] == 1) g_status[device] = 0;
    if (g_journal) fake::Record("AcquireVJD(%u)=%d", (unsigned)device, result);
    return result;
}

void DRIVER_CALL FakeRelinquish(uint32_t device) {
    PrepareDevices();
    if (g_hook) g_hook("RelinquishVJD", device);
    ++g_callCounts[kRelinquish];
    if (ValidDevice(device) && g_status[device] == 0) g_status[device] = 1;
    if (g_journal) fake::Record("RelinquishVJD(%u)", (unsigned)device);
}

BOOL DRIVER_CALL FakeReset(uint32_t device) {
    if (g_hook) g_hook("ResetVJD", device);
    ++g_callCounts[kReset];
    if (g_journal) fake::Record("ResetVJD(%u)", (unsigned)device);
    return TRUE;
}

BOOL DRIVER_CALL FakeUpdate(uint32_t device, void* report) {
    if (g_hook) g_hook("UpdateVJD", device);
    ++g_callCounts[kUpdate];
    if (ValidDevice(device)) memcpy(g_lastReports[device], report, fake::kFakeReportSize);
    if (g_journal) {
        fake::Record("UpdateVJD(%u)", (unsigned)device);
        fake::UpdateRecord record;
        record.device = device;
        memcpy(record.bytes, report, sizeof record.bytes);
        g_updates.push_back(record);
    }
    return TRUE;
}

const DriverTable kFakeTable = {FakeEnabled, FakeStatus, FakeAcquire, FakeRelinquish, FakeReset, FakeUpdate};

typedef void (*AnyFunction)(void);

AnyFunction FakeEntry(int call) {
    switch (call) {
    case kEnabled: return (AnyFunction)kFakeTable.vJoyEnabled;
    case kStatus: return (AnyFunction)kFakeTable.GetVJDStatus;
    case kAcquire: return (AnyFunction)kFakeTable.AcquireVJD;
    case kRelinquish: return (AnyFunction)kFakeTable.RelinquishVJD;
    case kReset: return (AnyFunction)kFakeTable.ResetVJD;
    case kUpdate: return (AnyFunction)kFakeTable.UpdateVJD;
    }
    return nullptr;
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
