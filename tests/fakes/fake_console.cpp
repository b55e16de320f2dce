// Fakes of the file, console, window-placement, message-box and lock calls of the log. Files are
// real (a table maps fake handles to descriptors); the console is a string per open console.
#include "fake_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "fake_journal.h"

namespace fake {
const HWND kConsoleWindow = (HWND)(uintptr_t)0xC0450;
}  // namespace fake

namespace {

const HANDLE kConsoleOutput = (HANDLE)(uintptr_t)0xC0001;
const HANDLE kConsoleInput = (HANDLE)(uintptr_t)0xC0002;
const HMENU kSystemMenu = (HMENU)(uintptr_t)0xC0003;
constexpr uintptr_t kFirstFileHandle = 0xF000;
constexpr int kMaxFiles = 16;

struct OpenFile {
    int fd = -1;
    std::string path;
};

std::mutex g_lock;  // the log's two threads both reach these fakes
OpenFile g_files[kMaxFiles];
bool g_failCreateFile;
bool g_failAllocConsole;
bool g_consoleOpen;
int g_consolesOpened;
std::string g_consoleText;
bool g_minimized;
RECT g_consoleRect = {100, 100, 700, 400};
PHANDLER_ROUTINE g_handler;
void (*g_boxHook)(void);
std::atomic<int> g_lockAcquisitions;
std::atomic<int> g_locksHeld;

const char* WindowName(HWND window) {
    if (window == nullptr) return "null";
    if (window == fake::kConsoleWindow) return "console";
    return "other";
}

const char* HandleName(HANDLE handle) {
    if (handle == nullptr) return "null";
    if (handle == kConsoleOutput) return "output";
    if (handle == kConsoleInput) return "input";
    return "other";
}

OpenFile* FindFile(HANDLE handle) {
    uintptr_t slot = (uintptr_t)handle - kFirstFileHandle;
    if ((uintptr_t)handle < kFirstFileHandle || slot >= kMaxFiles || g_files[slot].fd < 0) return nullptr;
    return &g_files[slot];
}

bool CloseFakeFile(HANDLE handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    OpenFile* file = FindFile(handle);
    if (file == nullptr) return false;
    fake::Record("CloseHandle(%s)", file->path.c_str());
    close(file->fd);
    file->fd = -1;
    return true;
}

// Registers the close hook before any test runs.
struct RegisterCloseHook {
    RegisterCloseHook() { fake::AddCloseHook(CloseFakeFile); }
} g_registerCloseHook;

}  // namespace

namespace fake {
void FailCreateFile(bool fail) { g_failCreateFile = fail; }
void FailAllocConsole(bool fail) { g_failAllocConsole = fail; }
void SetConsoleMinimized(bool minimized) { g_minimized = minimized; }
void SetConsoleRect(RECT rect) { g_consoleRect = rect; }
bool ConsoleIsOpen() { return g_consoleOpen; }
int ConsolesOpened() { return g_consolesOpened; }
std::string ConsoleText() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_consoleText;
}
PHANDLER_ROUTINE ConsoleHandler() { return g_handler; }
void SetMessageBoxHook(void (*hook)(void)) { g_boxHook = hook; }
int LockAcquisitions() { return g_lockAcquisitions; }
bool LockHeld() { return g_locksHeld > 0; }
}  // namespace fake

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creation, DWORD flags, HANDLE) {
    std::lock_guard<std::mutex> hold(g_lock);
    fake::Record("CreateFileA(%s,0x%X,%u,%u,0x%X)", fileName, (unsigned)access, (unsigned)shareMode,
                 (unsigned)creation, (unsigned)flags);
    if (g_failCreateFile) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
               : (access & GENERIC_WRITE)                           ? O_WRONLY
                                                                    : O_RDONLY;
    switch (creation) {
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    default: break;
    }
    for (int slot = 0; slot < kMaxFiles; ++slot) {
        if (g_files[slot].fd >= 0) continue;
        int fd = open(fileName, mode, 0644);
        if (fd < 0) {
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        g_files[slot].fd = fd;
        g_files[slot].path = fileName;
        return (HANDLE)(kFirstFileHandle + slot);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (written != nullptr) *written = 0;
    if (file == kConsoleOutput) {
        if (!g_consoleOpen) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        g_consoleText.append((const char*)buffer, toWrite);
        if (written != nullptr) *written = toWrite;
        return TRUE;
    }
    OpenFile* open = FindFile(file);
    if (open == nullptr) {
        fake::Record("WriteFile(%s) failed", HandleName(file));
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ssize_t done = write(open->fd, buffer, toWrite);
    if (done < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (written != nullptr) *written = (DWORD)done;
    return TRUE;
}

BOOL AllocConsole(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    bool ok = !g_failAllocConsole && !g_consoleOpen;
    fake::Record("AllocConsole() -> %d", ok ? 1 : 0);
    if (!ok) return FALSE;
    g_consoleOpen = true;
    ++g_consolesOpened;
    g_consoleText.clear();
    return TRUE;
}

BOOL FreeConsole(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    fake::Record("FreeConsole()");
    bool was = g_consoleOpen;
    g_consoleOpen = false;
    return was ? TRUE : FALSE;
}

HWND GetConsoleWindow(void) { return g_consoleOpen ? fake::kConsoleWindow : nullptr; }

HANDLE GetStdHandle(DWORD which) {
    if (!g_consoleOpen) return nullptr;
    if (which == STD_ERROR_HANDLE || which == STD_OUTPUT_HANDLE) return kConsoleOutput;
    if (which == STD_INPUT_HANDLE) return kConsoleInput;
    return INVALID_HANDLE_VALUE;
}

BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    fake::Record("SetConsoleMode(%s,0x%X)", HandleName(console), (unsigned)mode);
    return console == kConsoleInput || console == kConsoleOutput;
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    fake::Record("SetConsoleCtrlHandler(%s,%d)", handler ? "handler" : "null", add);
    if (add) g_handler = handler;
    return TRUE;
}

BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size) {
    fake::Record("SetConsoleScreenBufferSize(%s,%d,%d)", HandleName(console), size.X, size.Y);
    return console == kConsoleOutput;
}

BOOL SetConsoleTitleA(LPCSTR title) {
    fake::Record("SetConsoleTitleA(%s)", title);
    return g_consoleOpen;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    fake::Record("GetSystemMenu(%s,%d)", WindowName(window), revert);
    return window == fake::kConsoleWindow ? kSystemMenu : nullptr;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    fake::Record("DeleteMenu(%s,0x%X,0x%X)", menu == kSystemMenu ? "system" : "null", position, flags);
    return menu == kSystemMenu;
}

BOOL IsIconic(HWND window) {
    fake::Record("IsIconic(%s)", WindowName(window));
    return window == fake::kConsoleWindow && g_minimized;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    fake::Record("GetWindowRect(%s)", WindowName(window));
    if (window != fake::kConsoleWindow) return FALSE;
    *rect = g_consoleRect;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    fake::Record("MoveWindow(%s,%d,%d,%d,%d,%d)", WindowName(window), x, y, width, height, repaint);
    if (window != fake::kConsoleWindow) return FALSE;
    g_consoleRect = RECT{x, y, (LONG)((uint32_t)x + (uint32_t)width), (LONG)((uint32_t)y + (uint32_t)height)};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    fake::Record("SetWindowPos(%s,%d,%d,%d,%d,%d,0x%X)", WindowName(window), (int)(intptr_t)insertAfter,
                 x, y, cx, cy, flags);
    return window == fake::kConsoleWindow;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    fake::Record("MessageBoxA(%p,%s,%s,0x%X)", (void*)owner, text, caption, type);
    if (g_boxHook != nullptr) g_boxHook();
    return IDOK;
}

void AcquireSRWLockExclusive(PSRWLOCK lock) {
    std::atomic_ref<void*> word(lock->Ptr);
    for (;;) {
        void* expected = nullptr;
        if (word.compare_exchange_weak(expected, (void*)1)) break;
        std::this_thread::yield();
    }
    ++g_lockAcquisitions;
    ++g_locksHeld;
}

void ReleaseSRWLockExclusive(PSRWLOCK lock) {
    --g_locksHeld;
    std::atomic_ref<void*>(lock->Ptr).store(nullptr);
}
