// Opening files and running programs, as their documentation describes them:
//  - ShellExecuteA "opens" an existing file or folder (the program it would start is not run) and
//    returns a value above 32; a path that does not exist gives SE_ERR_FNF (2). COM is to be
//    initialized on the calling thread first: each call notes whether it was.
//  - CoInitializeEx answers S_OK the first time on the thread and S_FALSE after, each still to be
//    undone by a CoUninitialize.
//  - CreateProcessA starts the program at lpApplicationName, which must exist (else
//    ERROR_FILE_NOT_FOUND), with lpCommandLine as its command line. The program does what a test
//    scripted (SetChildRun): it writes its output to the standard output handed to it, which
//    reaches a file only with STARTF_USESTDHANDLES, bInheritHandles and an inheritable handle open
//    for writing that the child inherits; it runs for a set time on the virtual clock and ends
//    with a set code. With bInheritHandles it inherits every inheritable handle of the program,
//    or with EXTENDED_STARTUPINFO_PRESENT and a handle list (fake_job.h) those of the list alone.
//    CREATE_SUSPENDED holds it before it runs at all until ResumeThread on its thread. A wait on
//    its process handle ends when it does; GetExitCodeProcess says STILL_ACTIVE until then;
//    TerminateProcess ends it at once, and so does the close of a job that kills its processes.
//    The process and thread handles go through CloseHandle.
// Every call is journalled; CreateProcessA and ResumeThread can be made to fail through the fault
// table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace fake {

// What ShellExecuteA opened so far, one entry a call: "open <path>".
const std::vector<std::string>& ShellOpened();
// The next ShellExecuteA calls return |code| (2 to 32, say SE_ERR_NOASSOC 31) instead of
// opening; 0 lets them open again.
void FailShellExecute(int code);
// Initializations of COM not yet undone.
int ComInitializations();

// What the next program CreateProcessA starts does: writes |output|, runs |milliseconds| of
// virtual time (0: ends at once; UINT32_MAX: never ends of itself), then exits with |exitCode|.
void SetChildRun(const std::string& output, uint32_t milliseconds, DWORD exitCode);

struct ChildProcess {
    std::string application;  // lpApplicationName
    std::string commandLine;
    bool inheritHandles;
    DWORD creationFlags;
    std::string currentDirectory;  // "" for none
    DWORD startupFlags;
    WORD showWindow;
    std::string outputFile;  // where its standard output went, "" for nowhere
    bool terminated;         // ended early, by TerminateProcess or its job
    std::vector<std::string> inherited;  // the files whose handles it inherited
    bool suspended;          // started suspended and not resumed yet
};
// Every program CreateProcessA started, in order.
const std::vector<ChildProcess>& ChildrenStarted();
// Process and thread handles CreateProcessA gave that are not closed yet.
int OpenChildHandles();

// For the job fake: the child behind an open process handle, and the end a job's close gives it.
bool ChildOfHandle(HANDLE process, size_t* index);
void EndChildWithItsJob(size_t index);

}  // namespace fake
