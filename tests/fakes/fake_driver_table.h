// The unit tests' table of driver functions: stand-ins for every function of the driver's list
// (DRIVER_FUNCTIONS) whose answers a test scripts, handed to the feeder directly as a DriverTable
// (DriverFunctions), and also found by the binding through this fake's LoadLibraryExA,
// GetProcAddress and FreeLibrary, so the binder is tested against scripted library and procedure
// results. Not to be confused with tools/fakedriver, the stand-in driver library the Wine tier
// loads.
// Every call is recorded in the journal as e.g. "GetVJDStatus(3)=1", "UpdateVJD(3)" or
// "GetVJDAxisExist(3,0x32)=1", and every report UpdateVJD receives is kept whole for assertions.
//
// The inquiries answer as the driver's documentation describes them. A device is there when its
// status is not 3 (missing) and its number is 1..16; for one that is not, GetVJDAxisExist answers
// FALSE and the three counts a negative value (the documented failure), as does GetOwnerPid.
// Defaults for a device that is there: every axis (usages 0x30 to 0x37), 128 buttons, four hats
// of each kind. GetOwnerPid answers this process's id for a device it holds (status 0), the
// scripted owner for one another feeder holds (status 2) and a negative value otherwise or while
// no owner is scripted (the driver cannot tell). DriverMatch writes both versions (0x0219 each
// by default) and answers whether they are equal.
#pragma once

#include <cstdint>
#include <vector>

#include "feeder/driver.h"
#include "platform/win32.h"

namespace fake {

enum {
    kFakeDeviceCount = 16,
    kFakeReportSize = 108,
    kDriverFunctionCount = ::kDriverFunctionCount,
};

// The list's functions' names, in its order, as the library exports them and the journal spells
// them (kDriverFunctionCount of them).
extern const char* const kDriverFunctionNames[kDriverFunctionCount];

// Every function of the list as the table a test hands the feeder (UseDriverTable).
const DriverTable* DriverFunctions();

// Where the library's file lies: beside the program (the folder of the path GetModuleFileNameA
// gives, the default) and/or in the system folder. LoadLibraryExA finds it there as documented:
// by name, in the folders its LOAD_LIBRARY_SEARCH_* flags name (or, with no flags, in either);
// by full path, at that path only.
enum LibraryPlace { kLibraryNowhere = 0, kLibraryBesideProgram = 1, kLibraryInSystemFolder = 2 };
void SetDriverLibraryPlaces(int places);
// The library is not found at all (LoadLibraryExA fails with ERROR_MOD_NOT_FOUND); false puts it
// back beside the program.
void SetDriverLibraryMissing(bool missing);
// The file, where it is found, fails to load with |code| as its last error (0: the library
// loads), as Windows fails it for a file it cannot load: ERROR_BAD_EXE_FORMAT for one of the other
// bitness, ERROR_PROC_NOT_FOUND for one whose own imports name a function a library lacks.
void SetDriverLibraryLoadError(DWORD code);
// The path GetSystemDirectoryA gives (default C:\Windows\system32).
void SetSystemFolder(const char* folder);
// Whether GetProcAddress finds no function of this name (one of the list), failing with
// ERROR_PROC_NOT_FOUND: a library of an older version lacks the optional ones.
void SetDriverFunctionMissing(const char* name, bool missing = true);

// What vJoyEnabled answers (default TRUE).
void SetDriverEnabled(BOOL enabled);
// What GetVJDStatus answers for |device| (default 1, free). A successful AcquireVJD turns a
// free device's status to 0 (held by the caller); RelinquishVJD turns 0 back to 1.
void SetDeviceStatus(int device, int32_t status);
int32_t DeviceStatus(int device);
// What AcquireVJD answers for |device| while its status is 0 or 1 (default TRUE); a device held
// by another feeder (2) or missing (3) is refused whatever this says. ResetVJD and UpdateVJD
// answer TRUE only for a device of status 0 (held by the caller), as the driver takes reports
// only from a device's owner.
void SetAcquireResult(int device, BOOL result);

// The axes device |device| has, by HID usage: bit i for usage 0x30 + i (default 0xFF, all eight).
void SetDeviceAxes(int device, uint8_t usageBits);
// What GetVJDButtonNumber answers for |device| (default 128); any value, negative ones included.
void SetDeviceButtons(int device, int32_t count);
// What GetVJDContPovNumber and GetVJDDiscPovNumber answer for |device| (default 4 and 4).
void SetDeviceHats(int device, int32_t continuous, int32_t fourWay);
// The process id of the other feeder that holds |device| while its status is 2 (default none:
// GetOwnerPid answers -1).
void SetDeviceOwner(int device, int32_t pid);
// The versions DriverMatch writes (default 0x0219 and 0x0219).
void SetDriverVersions(WORD library, WORD driver);

// Whether driver calls are written to the journal and their reports kept (default true). Off,
// the fake allocates nothing, so a test can count the system's own allocations; the counters
// and LastReport below are kept either way.
void SetDriverJournal(bool on);

// Called at the start of each driver call with the function's name and the device
// (0 for vJoyEnabled), so a test can look at the system's state in the middle of a cycle or
// call back into it. Null (the default) for none.
void SetDriverHook(void (*hook)(const char* function, uint32_t device));

// One UpdateVJD call as the fake received it.
struct UpdateRecord {
    uint32_t device;
    uint8_t bytes[kFakeReportSize];
};
// Every UpdateVJD call, oldest first (only while the journal is on).
const std::vector<UpdateRecord>& Updates();
// The bytes of the last report |device| received, all zero when none came.
const uint8_t* LastReport(int device);

// Calls of each function of the list so far, by name ("UpdateVJD" etc.); 0 for other names.
int DriverCallCount(const char* name);
// Calls of all the list's functions together: 0 when nothing reached the driver at all.
int AllDriverCalls();

}  // namespace fake
