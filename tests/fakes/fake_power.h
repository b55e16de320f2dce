// The system's kernel module as far as the program looks into it at run time: GetModuleHandleA
// gives it, GetProcAddress finds SetProcessInformation in it (unless a test plays Windows 7, which
// lacks it), and SetProcessInformation checks the ProcessPowerThrottling request as documented
// (the state's size and version) and keeps the timer-resolution setting it asks for.
// GetProcAddress also finds AddDllDirectory, unless a test plays Windows 7 without the update
// that brought it together with LoadLibraryExA's LOAD_LIBRARY_SEARCH_* flags.
#pragma once

#include "platform/win32.h"

namespace fake {

// The kernel module's handle; GetProcAddress turns to KernelProcAddress for it.
HMODULE KernelModule();
FARPROC KernelProcAddress(LPCSTR name);

// Windows 7: no SetProcessInformation at all.
void SetProcessInformationMissing(bool missing);
// Windows 7 (or Vista) without update KB2533623: no AddDllDirectory, and LoadLibraryExA (the
// driver fake's) refuses every LOAD_LIBRARY_SEARCH_* flag with ERROR_INVALID_PARAMETER.
void SetDllSearchFlagsMissing(bool missing);
bool DllSearchFlagsKnown();
// A system that refuses the request (a Windows before 11, or Wine): FALSE with |code|; 0 accepts.
void RefuseProcessInformation(DWORD code);

// What the process last asked of timer-resolution throttling: -1 nothing yet, 1 "always honour
// the requests" (the flag in the control mask, not in the state mask), 0 "the system decides"
// (the flag in neither mask), 2 anything else (the flag in both: "ignore the requests").
int TimerResolutionHonoured();

}  // namespace fake
