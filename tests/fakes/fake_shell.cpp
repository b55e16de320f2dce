// ShellExecuteA and COM's set-up, and child processes run on the virtual clock.
#include "fake_shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "fake_clock.h"
#include "fake_event.h"
#include "fake_faults.h"
#include "fake_file_handles.h"
#include "fake_job.h"
#include "fake_journal.h"

namespace {

const INT_PTR kOpened = 42;      // any value above 32 is success
const INT_PTR kFileNotFound = 2;  // SE_ERR_FNF

std::vector<std::string> g_opened;
int g_shellFailure;
int g_comInitializations;

struct Child {
    uint32_t endsAt;  // virtual time it ends of itself; UINT32_MAX: never (or not resumed yet)
    bool ended;       // ended early (TerminateProcess, its job)
    DWORD exitCode;
    bool processOpen, threadOpen;
    bool suspended;
    uint32_t runs;       // how long it runs once it runs
    int output;          // its standard output's descriptor until it runs and writes; -1 for none
    std::string written;  // what it writes there
};
std::vector<fake::ChildProcess> g_started;
std::vector<Child> g_children;
std::string g_nextOutput;
uint32_t g_nextRun;
DWORD g_nextExitCode;

constexpr uintptr_t kFirstProcess = 0xD000;
constexpr uintptr_t kFirstThread = 0xD800;
constexpr uintptr_t kMaxChildren = 64;

Child* ChildOfProcess(HANDLE handle, size_t* index = nullptr) {
    uintptr_t at = (uintptr_t)handle - kFirstProcess;
    if ((uintptr_t)handle < kFirstProcess || at >= g_children.size() || !g_children[at].processOpen) return nullptr;
    if (index != nullptr) *index = at;
    return &g_children[at];
}

bool HasEnded(const Child& child) {
    return child.ended || (child.endsAt != UINT32_MAX && (int32_t)(fake::Now() - child.endsAt) >= 0);
}

bool CloseChildHandle(HANDLE handle) {
    uintptr_t value = (uintptr_t)handle;
    if (value >= kFirstProcess && value - kFirstProcess < g_children.size() && g_children[value - kFirstProcess].processOpen) {
        g_children[value - kFirstProcess].processOpen = false;
        fake::Record("CloseHandle(child process %zu)", (size_t)(value - kFirstProcess));
        return true;
    }
    if (value >= kFirstThread && value - kFirstThread < g_children.size() && g_children[value - kFirstThread].threadOpen) {
        g_children[value - kFirstThread].threadOpen = false;
        fake::Record("CloseHandle(child thread %zu)", (size_t)(value - kFirstThread));
        return true;
    }
    return false;
}

int ChildWaitState(HANDLE handle, uint32_t* signalledAt) {
    Child* child = ChildOfProcess(handle);
    if (child == nullptr) return -1;
    *signalledAt = child->ended ? fake::Now() : child->endsAt;
    return HasEnded(*child) ? 1 : 0;
}

struct Registration {
    Registration() {
        fake::AddCloseHook(CloseChildHandle);
        fake::AddWaitable(ChildWaitState);
    }
} g_registration;

// The child starts running: it writes its output and its time begins.
void RunChild(Child* child) {
    child->suspended = false;
    child->endsAt = child->runs == UINT32_MAX ? UINT32_MAX : fake::Now() + child->runs;
    if (child->output >= 0) {
        ssize_t written = write(child->output, child->written.data(), child->written.size());
        (void)written;
        close(child->output);
        child->output = -1;
    }
}

// Ends a child early: one still suspended never wrote anything.
void EndChild(size_t index, DWORD exitCode) {
    Child& child = g_children[index];
    if (HasEnded(child)) return;
    if (child.output >= 0) close(child.output);
    child.output = -1;
    child.ended = true;
    child.exitCode = exitCode;
    g_started[index].terminated = true;
}

bool Exists(const char* path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0;
}

}  // namespace

namespace fake {

const std::vector<std::string>& ShellOpened() { return g_opened; }
void FailShellExecute(int code) { g_shellFailure = code; }
int ComInitializations() { return g_comInitializations; }

void SetChildRun(const std::string& output, uint32_t milliseconds, DWORD exitCode) {
    g_nextOutput = output;
    g_nextRun = milliseconds;
    g_nextExitCode = exitCode;
}

const std::vector<ChildProcess>& ChildrenStarted() { return g_started; }

int OpenChildHandles() {
    int open = 0;
    for (const Child& c : g_children) open += (int)c.processOpen + (int)c.threadOpen;
    return open;
}

bool ChildOfHandle(HANDLE process, size_t* index) { return ChildOfProcess(process, index) != nullptr; }

// What the job's close gives its processes is not documented; nothing reads it.
void EndChildWithItsJob(size_t index) {
    fake::Record("child process %zu ended with its job", index);
    EndChild(index, 0);
}

}  // namespace fake

HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand) {
    INT_PTR result = g_shellFailure != 0 ? g_shellFailure : Exists(file) ? kOpened : kFileNotFound;
    fake::Record("ShellExecuteA(%p,%s,%s,%s,%s,%d) com=%d = %d", (void*)window, operation ? operation : "(null)",
                 file ? file : "(null)", parameters ? parameters : "(null)", directory ? directory : "(null)",
                 showCommand, g_comInitializations > 0 ? 1 : 0, (int)result);
    if (result > 32) g_opened.push_back(std::string(operation ? operation : "open") + " " + file);
    return (HINSTANCE)result;
}

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    fake::Record("CoInitializeEx(0x%X)", (unsigned)coInit);
    return g_comInitializations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize(void) {
    fake::Record("CoUninitialize()");
    if (g_comInitializations > 0) --g_comInitializations;
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID, LPCSTR currentDirectory,
                    LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation) {
    fake::ChildProcess started{applicationName ? applicationName : "", commandLine ? commandLine : "",
                               inheritHandles != FALSE, creationFlags, currentDirectory ? currentDirectory : "",
                               startupInfo->dwFlags, startupInfo->wShowWindow, "", false, {},
                               (creationFlags & CREATE_SUSPENDED) != 0};
    // The handles it inherits: none without bInheritHandles; with a handle list those alone, each
    // to be inheritable; else every inheritable handle of the program.
    bool badList = false;
    std::vector<HANDLE> handed;
    if (creationFlags & EXTENDED_STARTUPINFO_PRESENT) {
        const STARTUPINFOEXA* extended = (const STARTUPINFOEXA*)startupInfo;
        badList = startupInfo->cb != sizeof(STARTUPINFOEXA) ||
                  (extended->lpAttributeList != nullptr && !fake::ReadHandleList(extended->lpAttributeList, &handed));
        if (!badList && extended->lpAttributeList == nullptr) handed = fake::InheritableFileHandles();
        for (HANDLE h : handed) badList = badList || !fake::IsInheritableFile(h);
    } else {
        handed = fake::InheritableFileHandles();
    }
    if (!inheritHandles) handed.clear();
    for (HANDLE h : handed) started.inherited.push_back(fake::FilePath(h));
    // The standard output goes to the handle only when the three conditions of handing it on hold.
    int output = -1;
    bool outputHanded = false;
    for (HANDLE h : handed) outputHanded = outputHanded || h == startupInfo->hStdOutput;
    if ((startupInfo->dwFlags & STARTF_USESTDHANDLES) && outputHanded && !badList) {
        output = fake::InheritableWriteDescriptor(startupInfo->hStdOutput, &started.outputFile);
    }
    std::string inherited;
    for (const std::string& path : started.inherited) inherited += (inherited.empty() ? "" : ";") + path;
    fake::Record("CreateProcessA(%s,%s,inherit=%d,flags=0x%X,dir=%s,startup=0x%X,show=%u,stdout=%s,handed=%s)",
                 started.application.c_str(), started.commandLine.c_str(), started.inheritHandles ? 1 : 0,
                 (unsigned)creationFlags, started.currentDirectory.c_str(), (unsigned)started.startupFlags,
                 (unsigned)started.showWindow, started.outputFile.empty() ? "nowhere" : started.outputFile.c_str(),
                 inherited.c_str());
    bool fails = fake::CallFails("CreateProcessA");
    if (!fails && badList) {
        SetLastError(ERROR_INVALID_PARAMETER);
        fails = true;
    }
    if (!fails && (!Exists(applicationName) || g_children.size() >= kMaxChildren)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        fails = true;
    }
    if (fails) {
        if (output >= 0) close(output);
        return FALSE;
    }
    size_t index = g_children.size();
    g_children.push_back(Child{UINT32_MAX, false, g_nextExitCode, true, true, true, g_nextRun, output, g_nextOutput});
    g_started.push_back(started);
    if (!(creationFlags & CREATE_SUSPENDED)) RunChild(&g_children.back());
    processInformation->hProcess = (HANDLE)(kFirstProcess + index);
    processInformation->hThread = (HANDLE)(kFirstThread + index);
    processInformation->dwProcessId = (DWORD)(0x4000 + index);
    processInformation->dwThreadId = (DWORD)(0x5000 + index);
    return TRUE;
}

DWORD ResumeThread(HANDLE thread) {
    fake::Record("ResumeThread(%p)", thread);
    if (fake::CallFails("ResumeThread")) return (DWORD)-1;
    uintptr_t at = (uintptr_t)thread - kFirstThread;
    if ((uintptr_t)thread < kFirstThread || at >= g_children.size() || !g_children[at].threadOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
        return (DWORD)-1;
    }
    Child& child = g_children[at];
    if (!child.suspended || HasEnded(child)) return 0;
    RunChild(&child);
    g_started[at].suspended = false;
    return 1;  // the suspend count it had
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    Child* child = ChildOfProcess(process);
    if (child == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = HasEnded(*child) ? child->exitCode : STILL_ACTIVE;
    fake::Record("GetExitCodeProcess(%p) = %u", process, (unsigned)*exitCode);
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    fake::Record("TerminateProcess(%p,%u)", process, exitCode);
    size_t index = 0;
    Child* child = ChildOfProcess(process, &index);
    if (child == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    EndChild(index, exitCode);
    return TRUE;
}
