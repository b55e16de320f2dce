// What a child process is started with beyond its command line, as the documentation of each
// call describes it:
//  - Job objects: CreateJobObjectA makes an unnamed job; SetInformationJobObject with
//    JobObjectExtendedLimitInformation sets its limits, of which JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
//    is modelled: the job's processes end when its last handle is closed. AssignProcessToJobObject
//    puts a child in it. A process already in a job of its own cannot join a second one before
//    Windows 8 (nested jobs came with it): the call then fails with ERROR_ACCESS_DENIED.
//  - Attribute lists: InitializeProcThreadAttributeList lays a list out in the caller's memory
//    (too little: FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed), UpdateProcThreadAttribute
//    sets PROC_THREAD_ATTRIBUTE_HANDLE_LIST (the value is read where it lies, so it must live until
//    the list is deleted), DeleteProcThreadAttributeList undoes the first. CreateProcessA reads the
//    list from STARTUPINFOEXA under EXTENDED_STARTUPINFO_PRESENT: a child started with a handle
//    list inherits those handles alone, each of which must be inheritable.
// Job handles go through the shared CloseHandle; each call that can fail asks the fault table.
#pragma once

#include <vector>

#include "platform/win32.h"

namespace fake {

// The program runs in a job already (a launcher put it there) on a Windows before 8: no process
// of its can join a job of its own.
void SetProgramInJobBeforeWindows8(bool inJob);

// Job handles not closed yet, and attribute lists initialized and not deleted.
int OpenJobHandles();
int LiveAttributeLists();

// For the process fake: the handles |list| names for inheritance; false for memory that holds no
// initialized list.
bool ReadHandleList(LPPROC_THREAD_ATTRIBUTE_LIST list, std::vector<HANDLE>* handles);

}  // namespace fake
