// Who holds each device, kept as the real driver keeps it: one owner per device for every process
// on the machine, not per process. The owners live in a named mapping guarded by a named mutex, so
// every copy of the library shares them, the 32- and 64-bit builds alike (the table holds only
// fixed-size fields, laid out the same in both). An owner is a process id with its start time:
// one whose process has ended, or whose id a newer process now carries, counts as none, as the
// real driver frees a device when its owner's process ends. When the named objects cannot be had,
// holding falls back to this process alone.
#include <windows.h>

#include <cstdint>

#include "standin.h"

namespace {

const char kTableName[] = "QuillmereStandinDriver.Owners";
const char kLockName[] = "QuillmereStandinDriver.OwnersLock";

struct Owner {
    uint32_t pid;  // 0: none
    uint32_t startLow, startHigh;  // the process's creation time, from GetProcessTimes
};

struct OwnerTable {
    Owner devices[kStandinDevices + 1];
};

OwnerTable LocalTable;
OwnerTable* Table;
HANDLE Lock;
HANDLE Mapping;  // kept open for the life of the process, so the table's name stays there
Owner Self;

FILETIME StartOf(HANDLE process) {
    FILETIME creation = {0, 0}, exited, kernel, user;
    if (!GetProcessTimes(process, &creation, &exited, &kernel, &user)) creation = FILETIME{0, 0};
    return creation;
}

void OpenTable() {
    if (Table != NULL) return;
    FILETIME start = StartOf(GetCurrentProcess());
    Self = Owner{(uint32_t)GetCurrentProcessId(), start.dwLowDateTime, start.dwHighDateTime};
    Lock = CreateMutexA(NULL, FALSE, kLockName);
    // A new mapping is all zeros: no device held.
    Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(OwnerTable), kTableName);
    void* view = Mapping != NULL ? MapViewOfFile(Mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(OwnerTable)) : NULL;
    Table = Lock != NULL && view != NULL ? (OwnerTable*)view : &LocalTable;
}

// A mutex whose holder ended without releasing it is handed on as abandoned: still the lock.
void Enter() {
    if (Table != &LocalTable) WaitForSingleObject(Lock, INFINITE);
}

void Leave() {
    if (Table != &LocalTable) ReleaseMutex(Lock);
}

bool IsSelf(const Owner* owner) {
    return owner->pid == Self.pid && owner->startLow == Self.startLow && owner->startHigh == Self.startHigh;
}

// Whether |owner|'s process still runs. A process this one may not open (another user's) is
// taken to run; a start time that cannot be read on either side is not compared.
bool OwnerRuns(const Owner* owner) {
    if (IsSelf(owner)) return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, owner->pid);
    if (process == NULL) return GetLastError() == ERROR_ACCESS_DENIED;
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    FILETIME start = StartOf(process);
    CloseHandle(process);
    bool known = (start.dwLowDateTime | start.dwHighDateTime) != 0 && (owner->startLow | owner->startHigh) != 0;
    if (runs && known) runs = start.dwLowDateTime == owner->startLow && start.dwHighDateTime == owner->startHigh;
    return runs;
}

// The device's owner with the lock held; one that no longer runs is cleared first.
Owner* LiveOwner(uint32_t device) {
    Owner* owner = &Table->devices[device];
    if (owner->pid != 0 && !OwnerRuns(owner)) *owner = Owner{0, 0, 0};
    return owner;
}

}  // namespace

int DeviceHolder(uint32_t device, uint32_t* pid) {
    *pid = 0;
    if (!ValidDevice(device)) return kHeldByNone;
    OpenTable();
    Enter();
    const Owner* owner = LiveOwner(device);
    *pid = owner->pid;
    int holder = owner->pid == 0 ? kHeldByNone : IsSelf(owner) ? kHeldByCaller : kHeldByOther;
    Leave();
    return holder;
}

bool TakeDevice(uint32_t device) {
    if (!ValidDevice(device)) return false;
    OpenTable();
    Enter();
    Owner* owner = LiveOwner(device);
    bool taken = owner->pid == 0 || IsSelf(owner);
    if (taken) *owner = Self;
    Leave();
    return taken;
}

void GiveBackDevice(uint32_t device) {
    if (!ValidDevice(device)) return;
    OpenTable();
    Enter();
    Owner* owner = &Table->devices[device];
    if (IsSelf(owner)) *owner = Owner{0, 0, 0};
    Leave();
}

// Read without the lock: only this process puts its own id there, and no other takes it away
// while this process runs, so the answer cannot change under the caller.
bool HoldsDevice(uint32_t device) {
    if (!ValidDevice(device)) return false;
    OpenTable();
    const volatile Owner* owner = &Table->devices[device];
    return owner->pid == Self.pid && owner->startLow == Self.startLow && owner->startHigh == Self.startHigh;
}
