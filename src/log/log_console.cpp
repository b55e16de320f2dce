// The console window that mirrors the log and doubles as a live monitor. It is opened by the
// first text that reached the log file, keeps its place on the screen from run to run through
// the configuration file, and cannot be closed from its system menu (closing a console ends its
// process). Console control events are logged, never acted on.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "log/log.h"
#include "log/log_internal.h"
#include "log/log_line.h"

namespace {

int32_t ConsoleOpen;    // the result of the last AllocConsole; 0 once freed
HANDLE ConsoleOutput;   // STD_ERROR_HANDLE of the console: all console text goes here
HANDLE ConsoleInput;    // STD_INPUT_HANDLE, only to set its mode
RECT ConsoleRect;       // screen coordinates, as GetWindowRect gives them
int ConsoleRectKnown;   // set by the first complete saved value or the first close; never cleared
int ConsoleBarred;      // set once the process may end at any moment: no console is opened again
int ConsoleHidden;      // its window hidden by ShowConsoleLocked; cleared with each console

// Whether the console is a pseudo-console: a terminal's tab (Windows Terminal, say), whose text
// the terminal shows in a window of its own. The window GetConsoleWindow gives for it is the
// console host's stand-in, of class PseudoConsoleWindow, 0x0 in size; current hosts show it
// whenever the terminal is shown, older ones never do. Its rectangle says nothing of where the
// text is, and moving it moves nothing the user sees.
// A console window the program hid itself is not shown either, but it is no terminal's: only its
// class can say so then.
int IsPseudoConsole(HWND window) {
    char name[32];
    int length = GetClassNameA(window, name, (int)sizeof name);
    if (length > 0 && strcmp(name, "PseudoConsoleWindow") == 0) return 1;
    return !ConsoleHidden && !IsWindowVisible(window);
}

// Saves the console window's place as key ConsoleWindow, unless it is a pseudo-console's, or
// minimized (a minimized window's rectangle is not where the user wants it next time), or the
// rectangle has no area.
void SaveConsolePlace(HWND window) {
    if (IsPseudoConsole(window) || IsIconic(window)) return;
    RECT rect;
    if (!GetWindowRect(window, &rect) || !PlaceHasArea(&rect)) return;
    ConsoleRect = rect;
    char value[64];
    snprintf(value, sizeof value, "%d,%d,%d,%d", (int)ConsoleRect.left, (int)ConsoleRect.top,
             (int)ConsoleRect.right, (int)ConsoleRect.bottom);
    WriteSettingText(kSettingConsoleWindow, value);
    // Nothing can make the console top-most; the key records that it was not.
    WriteSettingText(kSettingConsoleWindowTopMost, "No");
    ConsoleRectKnown = 1;
}

// Makes the console rectangle known from key ConsoleWindow, when the saved value is complete and
// has an area: an empty one (written by an older build inside a terminal, say) counts as none,
// so the console opens where Windows puts it and its real place is saved over it at the close.
void LoadConsolePlace(void) {
    RECT rect;
    if (ReadConsolePlace(&rect) && PlaceHasArea(&rect)) {
        ConsoleRect = rect;
        ConsoleRectKnown = 1;
    }
}

}  // namespace

// Closes an open console (saving its place, where SaveConsolePlace does); then, unless
// |closeOnly|, opens a new one, placed where the saved rectangle says (unless it is a
// pseudo-console), without a Close item, with processed and line input and QuickEdit off, our
// control handler, a 132 x 500 buffer and the title "KAVORN5 Console Log", and writes
// "Console Started ..." to it. The set-up steps run even when AllocConsole failed; the next write
// then tries again. The caller holds the log lock (or is alone).
void ReopenConsole(int closeOnly) {
    if (ConsoleOpen) {
        SaveConsolePlace(GetConsoleWindow());
        ConsoleOpen = 0;
        ConsoleHidden = 0;
        FreeConsole();
    }
    if (closeOnly) return;

    if (!ConsoleRectKnown) LoadConsolePlace();
    ConsoleOpen = AllocConsole();
    HWND window = GetConsoleWindow();
    // A pseudo-console is not placed: the terminal places its own window.
    if (ConsoleRectKnown && !IsPseudoConsole(window)) {
        // Unsigned arithmetic: a saved value of any size must not overflow into undefined behaviour.
        int width = (int)((uint32_t)ConsoleRect.right - (uint32_t)ConsoleRect.left);
        int height = (int)((uint32_t)ConsoleRect.bottom - (uint32_t)ConsoleRect.top);
        MoveWindow(window, ConsoleRect.left, ConsoleRect.top, width, height, TRUE);
    }
    ConsoleOutput = GetStdHandle(STD_ERROR_HANDLE);
    ConsoleInput = GetStdHandle(STD_INPUT_HANDLE);
    DeleteMenu(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
    // Processed and line input stay off, so Ctrl+C typed into the console is a key, not a signal.
    // QuickEdit goes off (the extended flags without it): in QuickEdit a click into the console
    // starts a selection, and while one is up every console write blocks, and with it the feed.
    // Echo input is left out: it is valid only with line input, and would make the call fail.
    SetConsoleMode(ConsoleInput, ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS);
    SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
    COORD size = {132, 500};
    SetConsoleScreenBufferSize(ConsoleOutput, size);
    SetConsoleTitleA("KAVORN5 Console Log");
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    static const char kStarted[] = "Console Started ...\r\n\r\n";
    DWORD written = 0;
    WriteFile(ConsoleOutput, kStarted, sizeof kStarted - 1, &written, nullptr);
}

// Writes bytes that reached the log file to the console, opening one first if none is open.
// A failed console write is ignored. The caller holds the log lock.
void MirrorToConsole(const void* bytes, uint32_t length) {
    if (!ConsoleOpen && !ConsoleBarred) ReopenConsole(0);
    if (!ConsoleOpen) return;
    DWORD written = 0;
    WriteFile(ConsoleOutput, bytes, length, &written, nullptr);
}

void BarConsole(void) { ConsoleBarred = 1; }

enum ConsoleShowing ReadConsoleShowingLocked(void) {
    if (!ConsoleOpen) return kConsoleAbsent;
    HWND window = GetConsoleWindow();
    if (window == nullptr) return kConsoleAbsent;
    if (IsPseudoConsole(window)) return kConsoleInTerminal;
    return ConsoleHidden ? kConsoleHidden : kConsoleShown;
}

void ShowConsoleLocked(int show) {
    enum ConsoleShowing now = ReadConsoleShowingLocked();
    if (now != kConsoleShown && now != kConsoleHidden) return;
    ShowWindow(GetConsoleWindow(), show ? SW_SHOW : SW_HIDE);
    ConsoleHidden = !show;
}

ConsoleCloseAction OnConsoleClose;

// Called by the system on a thread of its own for each console event: logs the event and
// reports it handled, so Ctrl+C and the like never end the program. The pause after close,
// log-off and shut-down holds only this thread. A close ends the process once this returns, so
// it first has the program end the orderly way: the devices given back, the closing banner
// written. The line is logged, and the log's lock let go, before that starts.
BOOL WINAPI ConsoleControlHandler(DWORD eventType) {
    switch (eventType) {
    case CTRL_C_EVENT:
        LogLine(kConsoleCtrlCText);
        break;
    case CTRL_BREAK_EVENT:
        LogLine(kConsoleCtrlBreakText);
        break;
    case CTRL_CLOSE_EVENT:
        LogLine(kConsoleClosedText);
        if (OnConsoleClose != nullptr) {
            OnConsoleClose();
        } else {
            Sleep(1000);
        }
        break;
    case CTRL_LOGOFF_EVENT:
        LogLine(kConsoleLogoffText);
        Sleep(1000);
        break;
    case CTRL_SHUTDOWN_EVENT:
        LogLine(kConsoleShutdownText);
        Sleep(1000);
        break;
    default:
        break;
    }
    return TRUE;
}
