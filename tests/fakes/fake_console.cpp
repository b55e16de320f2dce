// The console calls of the log and the calls it makes on the console's window. The console keeps
// the tail of what was written to it and a count of every byte, so its memory stays flat however
// long a run or a benchmark writes; its window is a rectangle and a minimized flag.
#include "fake_console.h"

#include <cstring>
#include <mutex>

#include "fake_faults.h"
#include "fake_journal.h"
#include "fake_window.h"

namespace fake {
const HWND kConsoleWindow = (HWND)(uintptr_t)0xC0450;
}  // namespace fake

namespace {

const HANDLE kConsoleOutput = (HANDLE)(uintptr_t)0xC0001;
const HANDLE kConsoleInput = (HANDLE)(uintptr_t)0xC0002;
const HMENU kSystemMenu = (HMENU)(uintptr_t)0xC0003;

std::mutex g_lock;  // the log's two threads both reach these fakes
bool g_consoleOpen;
int g_consolesOpened;
// The last kConsoleKept bytes or more, never more than twice that: trimming only once the text
// has doubled keeps the cost per byte constant, and the capacity reserved at the first open means
// no write allocates.
std::string g_consoleText;
uint64_t g_consoleBytes;  // written to the open (or last) console, all told
int g_consoleWrites;
bool g_minimized;
bool g_pseudo;
bool g_pseudoShown;
bool g_hidden;  // ShowWindow hid the console window; a new console's window is shown
RECT g_consoleRect = {100, 100, 700, 400};
PHANDLER_ROUTINE g_handler;
// The row of the buffer's 500 the cursor stands on: each line end written moves it down, until the
// bottom row, below which the buffer scrolls; SetConsoleCursorPosition puts it anywhere.
const int kBufferRows = 500;
int g_cursorRow;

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

}  // namespace

namespace fake {
void SetConsoleMinimized(bool minimized) { g_minimized = minimized; }
void SetPseudoConsole(bool pseudo, bool shown) {
    g_pseudo = pseudo;
    g_pseudoShown = shown;
}
void SetConsoleRect(RECT rect) { g_consoleRect = rect; }
bool ConsoleIsOpen() { return g_consoleOpen; }
int ConsolesOpened() { return g_consolesOpened; }
std::string ConsoleText() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_consoleText.size() <= kConsoleKept) return g_consoleText;
    return g_consoleText.substr(g_consoleText.size() - kConsoleKept);
}
uint64_t ConsoleBytesWritten() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_consoleBytes;
}
int ConsoleWrites() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_consoleWrites;
}
size_t ConsoleMemory() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_consoleText.capacity();
}
PHANDLER_ROUTINE ConsoleHandler() { return g_handler; }
bool ConsoleWindowHidden() { return g_hidden; }

// As ShowWindow documents it: SW_HIDE hides the window, the showing commands show it; the answer
// is whether it was visible before.
BOOL ShowConsoleWindowCommand(int command) {
    bool wasVisible = g_consoleOpen && (!g_pseudo || g_pseudoShown) && !g_hidden;
    if (!g_consoleOpen) return FALSE;
    if (command == SW_HIDE) {
        g_hidden = true;
    } else if (!g_pseudo || g_pseudoShown) {
        g_hidden = false;
    }
    return wasVisible ? TRUE : FALSE;
}

bool IsConsoleHandle(HANDLE handle) { return handle == kConsoleOutput || handle == kConsoleInput; }

BOOL WriteConsoleText(LPCVOID buffer, DWORD toWrite, LPDWORD written) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_consoleOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const char* bytes = (const char*)buffer;
    g_consoleBytes += toWrite;
    ++g_consoleWrites;
    if (toWrite >= kConsoleKept) {
        g_consoleText.assign(bytes + (toWrite - kConsoleKept), kConsoleKept);
    } else {
        if (g_consoleText.size() + toWrite > 2 * kConsoleKept) {
            g_consoleText.erase(0, g_consoleText.size() - kConsoleKept);
        }
        g_consoleText.append(bytes, toWrite);
    }
    for (const char* end = bytes + toWrite; (bytes = (const char*)memchr(bytes, '\n', (size_t)(end - bytes))) != nullptr; ++bytes) {
        if (g_cursorRow < kBufferRows - 1) ++g_cursorRow;
    }
    if (written != nullptr) *written = toWrite;
    return TRUE;
}
}  // namespace fake

BOOL AllocConsole(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    bool fails = fake::CallFails("AllocConsole");
    bool ok = !fails && !g_consoleOpen;
    fake::Record("AllocConsole() -> %d", ok ? 1 : 0);
    if (!ok) return FALSE;
    g_consoleOpen = true;
    g_hidden = false;
    ++g_consolesOpened;
    g_consoleText.clear();
    g_consoleText.reserve(2 * fake::kConsoleKept);
    g_cursorRow = 0;
    g_consoleBytes = 0;
    g_consoleWrites = 0;
    return TRUE;
}

BOOL FreeConsole(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    fake::Record("FreeConsole()");
    if (fake::CallFails("FreeConsole")) return FALSE;
    bool was = g_consoleOpen;
    g_consoleOpen = false;
    return was ? TRUE : FALSE;
}

HWND GetConsoleWindow(void) { return g_consoleOpen ? fake::kConsoleWindow : nullptr; }

HANDLE GetStdHandle(DWORD which) {
    if (fake::CallFails("GetStdHandle")) return INVALID_HANDLE_VALUE;
    if (!g_consoleOpen) return nullptr;
    if (which == STD_ERROR_HANDLE || which == STD_OUTPUT_HANDLE) return kConsoleOutput;
    if (which == STD_INPUT_HANDLE) return kConsoleInput;
    return INVALID_HANDLE_VALUE;
}

// An input mode with echo input but not line input is one Windows documents as invalid: the
// call fails with ERROR_INVALID_PARAMETER. The journal shows the result, so a test sees a mode
// that Windows would refuse.
BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    BOOL ok = FALSE;
    if (fake::CallFails("SetConsoleMode")) {
        ok = FALSE;
    } else if (console != kConsoleInput && console != kConsoleOutput) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else if (console == kConsoleInput && (mode & ENABLE_ECHO_INPUT) && !(mode & ENABLE_LINE_INPUT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        ok = TRUE;
    }
    fake::Record("SetConsoleMode(%s,0x%X) -> %d", HandleName(console), (unsigned)mode, ok);
    return ok;
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    fake::Record("SetConsoleCtrlHandler(%s,%d)", handler ? "handler" : "null", add);
    if (fake::CallFails("SetConsoleCtrlHandler")) return FALSE;
    if (add) g_handler = handler;
    return TRUE;
}

BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size) {
    fake::Record("SetConsoleScreenBufferSize(%s,%d,%d)", HandleName(console), size.X, size.Y);
    if (fake::CallFails("SetConsoleScreenBufferSize")) return FALSE;
    return console == kConsoleOutput;
}

// An open console's handles have a mode; anything else (a file, a pipe) is no console.
BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
    if (fake::CallFails("GetConsoleMode")) return FALSE;
    if (!g_consoleOpen || (console != kConsoleInput && console != kConsoleOutput)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *mode = console == kConsoleOutput ? 0x3u : 0x1F7u;  // processed output and wrapping; the input's defaults
    return TRUE;
}

// The buffer is 132 x 500; the cursor's row as written text and moves leave it (the fake keeps the
// text as a stream, not as a screen, and no column).
BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (fake::CallFails("GetConsoleScreenBufferInfo")) return FALSE;
    if (!g_consoleOpen || console != kConsoleOutput) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    *info = CONSOLE_SCREEN_BUFFER_INFO{};
    info->dwSize = COORD{132, (SHORT)kBufferRows};
    info->dwCursorPosition = COORD{0, (SHORT)g_cursorRow};
    info->srWindow = SMALL_RECT{0, 0, 131, 24};
    info->dwMaximumWindowSize = COORD{132, 60};
    return TRUE;
}

BOOL SetConsoleCursorPosition(HANDLE console, COORD position) {
    fake::Record("SetConsoleCursorPosition(%s,%d,%d)", HandleName(console), position.X, position.Y);
    if (fake::CallFails("SetConsoleCursorPosition")) return FALSE;
    if (!g_consoleOpen || console != kConsoleOutput) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (position.X < 0 || position.X >= 132 || position.Y < 0 || position.Y >= kBufferRows) return FALSE;
    std::lock_guard<std::mutex> hold(g_lock);
    g_cursorRow = position.Y;
    return TRUE;
}

// The processes attached to the console: the fake's console is always shared with the shell that
// started the test, as a console in a command prompt is; none without a console.
DWORD GetConsoleProcessList(LPDWORD processIds, DWORD count) {
    if (!g_consoleOpen) return 0;
    if (count >= 2) {
        processIds[0] = 0x1000;
        processIds[1] = 0xDAC;
    }
    return 2;
}

BOOL SetConsoleTitleA(LPCSTR title) {
    fake::Record("SetConsoleTitleA(%s)", title);
    if (fake::CallFails("SetConsoleTitleA")) return FALSE;
    return g_consoleOpen;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    fake::Record("GetSystemMenu(%s,%d)", WindowName(window), revert);
    if (fake::CallFails("GetSystemMenu")) return nullptr;
    return window == fake::kConsoleWindow ? kSystemMenu : nullptr;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    fake::Record("DeleteMenu(%s,0x%X,0x%X)", menu == kSystemMenu ? "system" : "null", position, flags);
    if (fake::CallFails("DeleteMenu")) return FALSE;
    return menu == kSystemMenu;
}

BOOL IsIconic(HWND window) {
    fake::Record("IsIconic(%s)", WindowName(window));
    return window == fake::kConsoleWindow && g_minimized;
}

// The console window is shown unless it stands for a pseudo-console the host keeps hidden; any
// other window the tests make is shown once it exists (the program shows its own at once).
BOOL IsWindowVisible(HWND window) {
    fake::Record("IsWindowVisible(%s)", WindowName(window));
    if (window == fake::kConsoleWindow) return g_consoleOpen && (!g_pseudo || g_pseudoShown) && !g_hidden;
    return window != nullptr && fake::WindowExists(window);
}

// As documented: the class name copied, cut to |maxCount| - 1 characters and ended with a NUL,
// and its length returned without the NUL; 0 on failure, with the last error set (a handle that
// names no window).
int GetClassNameA(HWND window, LPSTR className, int maxCount) {
    fake::Record("GetClassNameA(%s,%d)", WindowName(window), maxCount);
    if (fake::CallFails("GetClassNameA")) return 0;
    const char* name = nullptr;
    if (window == fake::kConsoleWindow) {
        if (g_consoleOpen) name = g_pseudo ? "PseudoConsoleWindow" : "ConsoleWindowClass";
    } else {
        name = fake::WindowClassName(window);
    }
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (maxCount <= 0) return 0;  // no room even for the NUL
    size_t length = strlen(name);
    if (length > (size_t)maxCount - 1) length = (size_t)maxCount - 1;
    memcpy(className, name, length);
    className[length] = '\0';
    return (int)length;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    fake::Record("GetWindowRect(%s)", WindowName(window));
    if (fake::CallFails("GetWindowRect")) return FALSE;
    if (window != fake::kConsoleWindow) return FALSE;
    *rect = g_consoleRect;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    fake::Record("MoveWindow(%s,%d,%d,%d,%d,%d)", WindowName(window), x, y, width, height, repaint);
    if (fake::CallFails("MoveWindow")) return FALSE;
    if (window != fake::kConsoleWindow) return FALSE;
    g_consoleRect = RECT{x, y, (LONG)((uint32_t)x + (uint32_t)width), (LONG)((uint32_t)y + (uint32_t)height)};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    fake::Record("SetWindowPos(%s,%d,%d,%d,%d,%d,0x%X)", WindowName(window), (int)(intptr_t)insertAfter,
                 x, y, cx, cy, flags);
    if (fake::CallFails("SetWindowPos")) return FALSE;
    return window == fake::kConsoleWindow;
}
