// Job objects over a small table, and attribute lists laid out in the caller's memory.
#include "fake_job.h"

#include <cstdint>
#include <cstring>

#include "fake_faults.h"
#include "fake_journal.h"
#include "fake_shell.h"

namespace {

constexpr uintptr_t kFirstJob = 0xE000;
constexpr int kMaxJobs = 16;

struct Job {
    bool open = false;
    bool killOnClose = false;
    std::vector<size_t> children;  // indices of the process fake's children
};
Job g_jobs[kMaxJobs];
bool g_programInJobBefore8;
int g_liveLists;

Job* FindJob(HANDLE handle, int* slot = nullptr) {
    uintptr_t at = (uintptr_t)handle - kFirstJob;
    if ((uintptr_t)handle < kFirstJob || at >= (uintptr_t)kMaxJobs || !g_jobs[at].open) return nullptr;
    if (slot != nullptr) *slot = (int)at;
    return &g_jobs[at];
}

bool CloseJobHandle(HANDLE handle) {
    int slot = 0;
    Job* job = FindJob(handle, &slot);
    if (job == nullptr) return false;
    fake::Record("CloseHandle(job %d)", slot);
    job->open = false;
    // Its only handle: closing it is closing the job.
    if (job->killOnClose) {
        for (size_t child : job->children) fake::EndChildWithItsJob(child);
    }
    job->children.clear();
    return true;
}

struct RegisterCloseHook {
    RegisterCloseHook() { fake::AddCloseHook(CloseJobHandle); }
} g_registerCloseHook;

// The list as laid out in the caller's memory.
const uint32_t kListMark = 0x4C495354;  // "LIST"
struct ListLayout {
    uint32_t mark;
    uint32_t capacity;
    uint32_t used;
    const HANDLE* handles;
    SIZE_T handleBytes;
};
const SIZE_T kEntrySize = 24;

ListLayout* AsList(LPPROC_THREAD_ATTRIBUTE_LIST list) {
    ListLayout* layout = (ListLayout*)(void*)list;
    return layout != nullptr && layout->mark == kListMark ? layout : nullptr;
}

}  // namespace

namespace fake {

void SetProgramInJobBeforeWindows8(bool inJob) { g_programInJobBefore8 = inJob; }

int OpenJobHandles() {
    int open = 0;
    for (const Job& job : g_jobs) open += job.open;
    return open;
}

int LiveAttributeLists() { return g_liveLists; }

bool ReadHandleList(LPPROC_THREAD_ATTRIBUTE_LIST list, std::vector<HANDLE>* handles) {
    ListLayout* layout = AsList(list);
    if (layout == nullptr) return false;
    handles->clear();
    for (SIZE_T i = 0; layout->handles != nullptr && i < layout->handleBytes / sizeof(HANDLE); ++i) {
        handles->push_back(layout->handles[i]);
    }
    return true;
}

}  // namespace fake

HANDLE CreateJobObjectA(LPSECURITY_ATTRIBUTES security, LPCSTR name) {
    if (fake::CallFails("CreateJobObjectA")) {
        fake::Record("CreateJobObjectA() = null");
        return nullptr;
    }
    for (int slot = 0; slot < kMaxJobs; ++slot) {
        if (g_jobs[slot].open) continue;
        g_jobs[slot] = Job{};
        g_jobs[slot].open = true;
        fake::Record("CreateJobObjectA(%s,%s) = job %d", security != nullptr && security->bInheritHandle ? "inheritable" : "own",
                     name != nullptr ? name : "unnamed", slot);
        return (HANDLE)(kFirstJob + (uintptr_t)slot);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

BOOL SetInformationJobObject(HANDLE handle, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD size) {
    int slot = -1;
    Job* job = FindJob(handle, &slot);
    fake::Record("SetInformationJobObject(job %d,%d,%u)", slot, (int)infoClass, (unsigned)size);
    if (fake::CallFails("SetInformationJobObject")) return FALSE;
    if (job == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (infoClass != JobObjectExtendedLimitInformation || size != sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // JOBOBJECT_EXTENDED_LIMIT_INFORMATION is modelled alone
        return FALSE;
    }
    const JOBOBJECT_EXTENDED_LIMIT_INFORMATION* limits = (const JOBOBJECT_EXTENDED_LIMIT_INFORMATION*)info;
    job->killOnClose = (limits->BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
    fake::Record("job %d kills its processes on close: %d", slot, job->killOnClose ? 1 : 0);
    return TRUE;
}

BOOL AssignProcessToJobObject(HANDLE handle, HANDLE process) {
    int slot = -1;
    Job* job = FindJob(handle, &slot);
    fake::Record("AssignProcessToJobObject(job %d,%p)", slot, process);
    if (fake::CallFails("AssignProcessToJobObject")) return FALSE;
    size_t child = 0;
    if (job == nullptr || !fake::ChildOfHandle(process, &child)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (g_programInJobBefore8) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    job->children.push_back(child);
    return TRUE;
}

BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags, PSIZE_T size) {
    fake::Record("InitializeProcThreadAttributeList(%u,%u)", (unsigned)count, (unsigned)*size);
    if (fake::CallFails("InitializeProcThreadAttributeList")) return FALSE;
    SIZE_T needed = sizeof(ListLayout) + count * kEntrySize;
    if (flags != 0 || count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (list == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    ListLayout* layout = (ListLayout*)(void*)list;
    memset(layout, 0, sizeof *layout);
    layout->mark = kListMark;
    layout->capacity = count;
    ++g_liveLists;
    return TRUE;
}

BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute, PVOID value,
                               SIZE_T size, PVOID previousValue, PSIZE_T returnSize) {
    fake::Record("UpdateProcThreadAttribute(0x%X,%u handles)", (unsigned)attribute, (unsigned)(size / sizeof(HANDLE)));
    if (fake::CallFails("UpdateProcThreadAttribute")) return FALSE;
    ListLayout* layout = AsList(list);
    if (layout == nullptr || flags != 0 || previousValue != nullptr || returnSize != nullptr ||
        attribute != PROC_THREAD_ATTRIBUTE_HANDLE_LIST || value == nullptr || size == 0 || size % sizeof(HANDLE) != 0 ||
        layout->used >= layout->capacity) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    layout->handles = (const HANDLE*)value;
    layout->handleBytes = size;
    ++layout->used;
    return TRUE;
}

void DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list) {
    fake::Record("DeleteProcThreadAttributeList()");
    ListLayout* layout = AsList(list);
    if (layout == nullptr) return;
    layout->mark = 0;
    --g_liveLists;
}
