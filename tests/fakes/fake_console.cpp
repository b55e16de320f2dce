// The console calls of the log and the calls it makes on the console's window. The console is a
// string per open console; its window is a rectangle and a minimized flag.
#include "fake_console.h"

#include <mutex>

#include "fake_faults.h"
#include "fake_journal.h"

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
std::string g_consoleText;
bool g_minimized;
RECT g_consoleRect = {100, 100, 700, 400};
PHANDLER_ROUTINE g_handler;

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
void SetConsoleRect(RECT rect) { g_consoleRect = rect; }
bool ConsoleIsOpen() { return g_consoleOpen; }
int ConsolesOpened() { return g_consolesOpened; }
std::string ConsoleText() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_consoleText;
}
PHANDLER_ROUTINE ConsoleHandler() { return g_handler; }

bool IsConsoleHandle(HANDLE handle) { return handle == kConsoleOutput || handle == kConsoleInput; }

BOOL WriteConsoleText(LPCVOID buffer, DWORD toWrite, LPDWORD written) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_consoleOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_consoleText.append((const char*)buffer, toWrite);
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
    ++g_consolesOpened;
    g_consoleText.clear();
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

BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    fake::Record("SetConsoleMode(%s,0x%X)", HandleName(console), (unsigned)mode);
    if (fake::CallFails("SetConsoleMode")) return FALSE;
    return console == kConsoleInput || console == kConsoleOutput;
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
