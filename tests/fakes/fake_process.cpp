// OpenProcess and QueryFullProcessImageNameA over a small table of processes a test lays out.
#include "fake_process.h"

#include <cstdlib>
#include <cstring>

#include "fake_journal.h"

namespace {

constexpr uintptr_t kFirstProcessHandle = 0xB000;
constexpr int kMaxProcesses = 8;
constexpr int kMaxHandles = 8;

struct Process {
    uint32_t pid = 0;  // 0: a free row
    std::string path;
};
Process g_processes[kMaxProcesses];
int g_handleRow[kMaxHandles] = {-1, -1, -1, -1, -1, -1, -1, -1};  // the process each open handle is of

int FindProcessRow(uint32_t pid) {
    for (int i = 0; i < kMaxProcesses; ++i) {
        if (pid != 0 && g_processes[i].pid == pid) return i;
    }
    return -1;
}

int HandleSlot(HANDLE handle) {
    uintptr_t slot = (uintptr_t)handle - kFirstProcessHandle;
    if ((uintptr_t)handle < kFirstProcessHandle || slot >= (uintptr_t)kMaxHandles || g_handleRow[slot] < 0) return -1;
    return (int)slot;
}

bool CloseProcessHandle(HANDLE handle) {
    int slot = HandleSlot(handle);
    if (slot < 0) return false;
    fake::Record("CloseHandle(process %u)", (unsigned)g_processes[g_handleRow[slot]].pid);
    g_handleRow[slot] = -1;
    return true;
}

struct RegisterCloseHook {
    RegisterCloseHook() { fake::AddCloseHook(CloseProcessHandle); }
} g_registerCloseHook;

}  // namespace

namespace fake {

void SetProcess(uint32_t pid, const std::string& path) {
    int row = FindProcessRow(pid);
    for (int i = 0; row < 0 && i < kMaxProcesses; ++i) {
        if (g_processes[i].pid == 0) row = i;
    }
    if (row < 0) abort();  // more processes than a test needs
    g_processes[row].pid = pid;
    g_processes[row].path = path;
}

int OpenProcessHandles() {
    int open = 0;
    for (int row : g_handleRow) open += row >= 0;
    return open;
}

}  // namespace fake

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
    fake::Record("OpenProcess(0x%X,%u)", (unsigned)access, (unsigned)processId);
    if (fake::CallFails("OpenProcess")) return nullptr;
    int row = FindProcessRow(processId);
    if (row < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (int slot = 0; slot < kMaxHandles; ++slot) {
        if (g_handleRow[slot] >= 0) continue;
        g_handleRow[slot] = row;
        return (HANDLE)(kFirstProcessHandle + (uintptr_t)slot);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR name, LPDWORD size) {
    fake::Record("QueryFullProcessImageNameA(%u,%u)", (unsigned)flags, (unsigned)*size);
    if (fake::CallFails("QueryFullProcessImageNameA")) return FALSE;
    int slot = HandleSlot(process);
    if (slot < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::string& path = g_processes[g_handleRow[slot]].path;
    if (path.size() + 1 > *size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(name, path.c_str(), path.size() + 1);
    *size = (DWORD)path.size();
    return TRUE;
}
