// Timer-resolution throttling. From Windows 11 on, the system does not promise a raised timer
// resolution to a process whose windows are all minimized or hidden, as this program's always
// are; a process opts out with SetProcessInformation(ProcessPowerThrottling) and the flag
// PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION in the control mask and not in the state mask
// ("always honour the requests"). The function is looked up at run time: Windows 7 lacks it, and
// a system that does not know the class or the flag refuses the call, which changes nothing.
//
// Execution-speed throttling (EcoQoS) is left to the system on purpose. A minimized program gets
// the low quality of service only on battery, where it means a slower clock or an efficient core;
// a cycle's work is a fraction of a millisecond either way, and the timer's delivery, which is
// what a short poll period needs, is governed by the resolution alone. Tagging the process would
// make it high quality of service for as long as it runs, costing a laptop's battery for nothing
// a user could measure.
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

// The documented layout and values, under names of our own: the toolchain's headers declare them
// only for newer target versions.
struct PowerThrottlingState {
    ULONG Version;
    ULONG ControlMask;
    ULONG StateMask;
};
const int kProcessPowerThrottling = 4;           // PROCESS_INFORMATION_CLASS
const ULONG kPowerThrottlingVersion = 1;         // PROCESS_POWER_THROTTLING_CURRENT_VERSION
const ULONG kIgnoreTimerResolution = 0x4;        // PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION

typedef BOOL(WINAPI SetProcessInformationFunction)(HANDLE process, int informationClass, LPVOID information,
                                                    DWORD size);
typedef void (*AnyFunction)(void);

int Looked;                             // the function is looked up once per run
SetProcessInformationFunction* SetInfo;  // null where the system lacks it

}  // namespace

void HonourTimerResolution(int honour) {
    if (!Looked) {
        Looked = 1;
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        if (kernel != nullptr) {
            SetInfo = (SetProcessInformationFunction*)(AnyFunction)GetProcAddress(kernel, "SetProcessInformation");
        }
    }
    if (SetInfo == nullptr) return;
    // Holding: the system must honour the request. Giving back: the system decides again, as for
    // any process that never asked.
    PowerThrottlingState state = {kPowerThrottlingVersion, honour ? kIgnoreTimerResolution : 0u, 0u};
    SetInfo(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}
