// CreateFileA, WriteFile and CloseHandle of files. Files are real: a table maps fake handles to
// descriptors. WriteFile on a console's handle is passed on to the console fake.
#include "fake_file_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "fake_console.h"
#include "fake_faults.h"
#include "fake_journal.h"

namespace {

// Handle values are kFirstFileHandle plus the slot index, so slot 2 gives 0xF002. A slot's value
// comes back when CreateFileA reuses the slot.
constexpr uintptr_t kFirstFileHandle = 0xF000;
constexpr int kMaxFiles = 16;

// fd < 0 marks the slot free. The other fields keep the last file's values until CreateFileA fills
// the slot again.
struct OpenFile {
    int fd = -1;
    std::string path;
    bool deleteOnClose = false;  // FILE_FLAG_DELETE_ON_CLOSE: the file goes with its last handle
    bool inheritable = false;    // SECURITY_ATTRIBUTES' bInheritHandle: a child process may get it
    // Taken from GENERIC_WRITE. InheritableWriteDescriptor gives nothing for a handle without it.
    bool writable = false;
};

std::mutex g_lock;  // the log's two threads both reach these fakes
OpenFile g_files[kMaxFiles];

// Turns a handle back into its slot, so 0xF003 gives slot 3. A value below kFirstFileHandle, past
// the last slot, or naming a closed slot gives null.
OpenFile* FindFile(HANDLE handle) {
    uintptr_t slot = (uintptr_t)handle - kFirstFileHandle;
    if ((uintptr_t)handle < kFirstFileHandle || slot >= kMaxFiles || g_files[slot].fd < 0) return nullptr;
    return &g_files[slot];
}

// Close hook that returns false for any handle that is not an open file here. Setting fd to -1
// frees the slot, and deleteOnClose unlinks the file as its one handle closes.
bool CloseFakeFile(HANDLE handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    OpenFile* file = FindFile(handle);
    if (file == nullptr) return false;
    fake::Record("CloseHandle(%s)", file->path.c_str());
    close(file->fd);
    file->fd = -1;
    if (file->deleteOnClose) unlink(file->path.c_str());
    return true;
}

// Registers the close hook before any test runs.
struct RegisterCloseHook {
    RegisterCloseHook() { fake::AddCloseHook(CloseFakeFile); }
} g_registerCloseHook;

}  // namespace

namespace fake {
int InheritableWriteDescriptor(HANDLE handle, std::string* path) {
    std::lock_guard<std::mutex> hold(g_lock);
    OpenFile* file = FindFile(handle);
    if (file == nullptr || !file->inheritable || !file->writable) return -1;
    if (path != nullptr) *path = file->path;
    // dup makes a new descriptor on the same open file, so the child and this fake share one file
    // offset.
    return dup(file->fd);
}

std::vector<HANDLE> InheritableFileHandles() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<HANDLE> handles;
    for (int slot = 0; slot < kMaxFiles; ++slot) {
        // Handles come out in slot order.
        if (g_files[slot].fd >= 0 && g_files[slot].inheritable) handles.push_back((HANDLE)(kFirstFileHandle + slot));
    }
    return handles;
}

bool IsInheritableFile(HANDLE handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    OpenFile* file = FindFile(handle);
    return file != nullptr && file->inheritable;
}

std::string FilePath(HANDLE handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    OpenFile* file = FindFile(handle);
    return file != nullptr ? file->path : "";
}

int OpenFiles() {
    std::lock_guard<std::mutex> hold(g_lock);
    int open = 0;
    for (const OpenFile& file : g_files) open += file.fd >= 0;
    return open;
}
}  // namespace fake

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The call is journaled before the fault check, so failed attempts show too. shareMode and the
    // template handle have no effect.
    fake::Record("CreateFileA(%s,0x%X,%u,%u,0x%X)", fileName, (unsigned)access, (unsigned)shareMode,
                 (unsigned)creation, (unsigned)flags);
    if (fake::CallFails("CreateFileA")) return INVALID_HANDLE_VALUE;
    // Read plus write gives O_RDWR, write alone gives O_WRONLY, and anything else, 0 included,
    // gives O_RDONLY.
    int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
               : (access & GENERIC_WRITE)                           ? O_WRONLY
                                                                    : O_RDONLY;
    // Other dispositions add no flag and open only an existing file, so a missing one gives
    // ERROR_FILE_NOT_FOUND.
    switch (creation) {
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    default: break;
    }
    // The first free slot takes the file. With all 16 slots in use the call fails with
    // ERROR_NOT_ENOUGH_MEMORY.
    for (int slot = 0; slot < kMaxFiles; ++slot) {
        if (g_files[slot].fd >= 0) continue;
        int fd = open(fileName, mode, 0644);
        if (fd < 0) {
            // EEXIST comes from CREATE_NEW on an existing file. Any errno other than it and ENOENT
            // becomes ERROR_ACCESS_DENIED.
            SetLastError(errno == ENOENT   ? ERROR_FILE_NOT_FOUND
                         : errno == EEXIST ? ERROR_FILE_EXISTS
                                           : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        g_files[slot].fd = fd;
        g_files[slot].path = fileName;
        g_files[slot].deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
        g_files[slot].inheritable = security != nullptr && security->bInheritHandle;
        g_files[slot].writable = (access & GENERIC_WRITE) != 0;
        return (HANDLE)(kFirstFileHandle + slot);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    // Zeroed first, so every failing path leaves 0 written.
    if (written != nullptr) *written = 0;
    // Checked before the console test, so a scripted failure hits console writes too. Only
    // failures are journaled.
    if (fake::CallFails("WriteFile")) {
        fake::Record("WriteFile(%s) failed", fake::IsConsoleHandle(file) ? "console" : "file");
        return FALSE;
    }
    // Console writes go to the console fake without taking g_lock.
    if (fake::IsConsoleHandle(file)) return fake::WriteConsoleText(buffer, toWrite, written);
    std::lock_guard<std::mutex> hold(g_lock);
    OpenFile* open = FindFile(file);
    if (open == nullptr) {
        fake::Record("WriteFile(%s) failed", file == nullptr ? "null" : "other");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A short write still succeeds and reports the bytes actually written.
    ssize_t done = write(open->fd, buffer, toWrite);
    if (done < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (written != nullptr) *written = (DWORD)done;
    return TRUE;
}
