// The kernel module and SetProcessInformation(ProcessPowerThrottling), as documented: the
// information must be a PROCESS_POWER_THROTTLING_STATE of version 1 and its size, or the call
// fails with ERROR_INVALID_PARAMETER.
#include "fake_power.h"

#include <strings.h>

#include <cstring>

#include "fake_journal.h"

namespace {

HMODULE const kKernelModule = (HMODULE)(uintptr_t)0x7E00;
HMODULE const kProgramModule = (HMODULE)(uintptr_t)0x400000;
HANDLE const kCurrentProcess = (HANDLE)(intptr_t)-1;  // the documented pseudo-handle

struct ThrottlingState {
    uint32_t version, controlMask, stateMask;
};
const int kProcessPowerThrottling = 4;
const uint32_t kIgnoreTimerResolution = 0x4;

bool g_missing;
bool g_searchFlagsMissing;
DWORD g_refusal;
int g_honoured = -1;

BOOL WINAPI FakeSetProcessInformation(HANDLE process, int informationClass, LPVOID information, DWORD size) {
    const ThrottlingState* s = (const ThrottlingState*)information;
    if (informationClass == kProcessPowerThrottling && size == sizeof(ThrottlingState)) {
        fake::Record("SetProcessInformation(%s,ProcessPowerThrottling,v%u,control=0x%X,state=0x%X)",
                     process == kCurrentProcess ? "current" : "other", (unsigned)s->version,
                     (unsigned)s->controlMask, (unsigned)s->stateMask);
    } else {
        fake::Record("SetProcessInformation(class %d, %u bytes)", informationClass, (unsigned)size);
    }
    if (g_refusal != 0) {
        SetLastError(g_refusal);
        return FALSE;
    }
    if (process != kCurrentProcess || informationClass != kProcessPowerThrottling ||
        size != sizeof(ThrottlingState) || s->version != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool controlled = (s->controlMask & kIgnoreTimerResolution) != 0;
    bool ignored = (s->stateMask & kIgnoreTimerResolution) != 0;
    g_honoured = !controlled && !ignored ? 0 : controlled && !ignored ? 1 : 2;
    return TRUE;
}

// The program only asks whether the system has it; a call is recorded for a test to see. As
// documented, the folder must be an absolute path (a drive's or the root's); the cookie is opaque.
void* WINAPI FakeAddDllDirectory(const wchar_t* folder) {
    fake::Record("AddDllDirectory()");
    bool absolute = folder != nullptr && (folder[0] == L'\\' || (folder[0] != 0 && folder[1] == L':' && folder[2] == L'\\'));
    if (!absolute) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static int cookie;
    return &cookie;
}

}  // namespace

namespace fake {

HMODULE KernelModule() { return kKernelModule; }

FARPROC KernelProcAddress(LPCSTR name) {
    if (strcmp(name, "SetProcessInformation") == 0 && !g_missing) return (FARPROC)(void (*)(void))FakeSetProcessInformation;
    if (strcmp(name, "AddDllDirectory") == 0 && !g_searchFlagsMissing) return (FARPROC)(void (*)(void))FakeAddDllDirectory;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

void SetProcessInformationMissing(bool missing) { g_missing = missing; }
void RefuseProcessInformation(DWORD code) { g_refusal = code; }
void SetDllSearchFlagsMissing(bool missing) { g_searchFlagsMissing = missing; }
bool DllSearchFlagsKnown() { return !g_searchFlagsMissing; }
int TimerResolutionHonoured() { return g_honoured; }

}  // namespace fake

// Module names compare without regard to case; only the kernel is known here.
// Null names the program's own file, loaded where the tests start WinMain with it.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    fake::Record("GetModuleHandleA(%s)", moduleName ? moduleName : "(null)");
    if (moduleName == nullptr) return kProgramModule;
    if (strcasecmp(moduleName, "kernel32.dll") == 0) return kKernelModule;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HANDLE GetCurrentProcess(void) { return kCurrentProcess; }
