// The fault table: every faked system call that can fail asks it, by the call's own name, whether
// this call is to fail. A test makes the nth call of a name fail (or every call from the nth
// on) with the last-error code it chooses, or, to sweep an operation, the nth call of any name;
// the table counts every call it is asked about, so a test can also see how often each was made.
//
// The names are those of the Win32 functions ("CreateFileA", "WriteFile", ...). A name the table
// does not know aborts the test at once, so a misspelt name cannot leave a test failing nothing.
#pragma once

#include <string>

#include "platform/win32.h"

namespace fake {

// Fails calls of |name|: the |nth| call from now (1 = the next one) and the |times| - 1 calls
// after it; |times| < 0 fails every call from the nth on. A failing call leaves |code| as the
// last error and returns what that function returns on failure. Replaces any earlier failure
// scripted for |name|.
void FailCall(const char* name, DWORD code, int nth = 1, int times = 1);
// Lets calls of |name| succeed again.
void StopFailing(const char* name);

// Fails the |nth| call from now whose name is not a release (see IsReleaseCall), whatever that
// name is, once, with |code|. Meant for sweeping an operation: N = 1, 2, ... until the operation
// runs without reaching its Nth call.
void FailNthCall(DWORD code, int nth);
// The name of the call FailNthCall made fail, or "" while it has not fired.
std::string SweptCall();
// Calls that are not releases made since the start, the count FailNthCall's |nth| runs against.
int SweepableCalls();

// Drops every failure scripted so far, by name or by FailNthCall.
void ClearFailures();

// How many calls of |name| have been made so far, failed ones included.
int CallCount(const char* name);

// Calls that give something back (CloseHandle, UnmapViewOfFile, GlobalDeleteAtom, FreeConsole):
// a failure of one of these leaves its resource with the system, out of the program's reach, so
// a sweep that checks nothing is left held passes over them.
bool IsReleaseCall(const char* name);

// For the fakes: counts one call of |name| and returns true, with the last error set, when the
// table says this call fails.
bool CallFails(const char* name);

}  // namespace fake
