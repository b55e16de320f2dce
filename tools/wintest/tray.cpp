// A program's icon in the notification area and its menu, driven from outside as the user drives
// them: is the icon there, right-click it, press a key in the menu that opens.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "wintest.h"

namespace {

const DWORD kPollMs = 20;
const DWORD kMenuWaitMs = 30000;  // for a menu to open or close on a loaded machine

HWND ParseWindow(const char* text) { return (HWND)(uintptr_t)strtoull(text, nullptr, 0); }

// The visible popup menu (class #32768) of the process that owns |owner|, or null.
HWND FindMenuOf(HWND owner) {
    DWORD ownerProcess = 0;
    GetWindowThreadProcessId(owner, &ownerProcess);
    for (HWND menu = FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu != nullptr;
         menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(menu, &process);
        if (IsWindowVisible(menu) && (ownerProcess == 0 || process == ownerProcess)) return menu;
    }
    return nullptr;
}

// Any visible popup menu.
HWND FindAnyMenu(void) {
    for (HWND menu = FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu != nullptr;
         menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) {
        if (IsWindowVisible(menu)) return menu;
    }
    return nullptr;
}

}  // namespace

// find-window CLASS: prints the handle of the first top-level window of CLASS, in hexadecimal
// (0x...), for the commands below. 1 when there is none.
int RunFindWindow(int argc, char** argv) {
    if (argc != 1) return 2;
    HWND window = FindWindowA(argv[0], nullptr);
    if (window == nullptr) {
        fprintf(stderr, "find-window: no window of class %s\n", argv[0]);
        return 1;
    }
    printf("0x%llX\n", (unsigned long long)(uintptr_t)window);
    return 0;
}

// tray-icon HWND ID: exit 0 and "present" when the notification area holds icon ID of window
// HWND, 1 and "absent" when it does not. Shell_NotifyIconGetRect asks where it is; a system that
// does not implement that (Wine 8 answers E_NOTIMPL) is asked with NIM_MODIFY of no field, which
// changes nothing and fails when there is no such icon.
int RunTrayIcon(int argc, char** argv) {
    if (argc != 2) return 2;
    HWND window = ParseWindow(argv[0]);
    UINT id = (UINT)strtoul(argv[1], nullptr, 0);
    NOTIFYICONIDENTIFIER icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = id;
    RECT rect = {};
    HRESULT result = Shell_NotifyIconGetRect(&icon, &rect);
    if (result == S_OK) {
        printf("present at %ld,%ld %ldx%ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        return 0;
    }
    if (result != E_NOTIMPL) {
        printf("absent (0x%lX)\n", (unsigned long)result);
        return 1;
    }
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    data.uFlags = 0;
    if (Shell_NotifyIconA(NIM_MODIFY, &data)) {
        printf("present\n");
        return 0;
    }
    printf("absent\n");
    return 1;
}

// open-tray-menu HWND ID MESSAGE: right-clicks icon ID of window HWND as the notification area
// does for an icon whose version was never set (MESSAGE, the icon's callback message, with the
// id and WM_RBUTTONUP), and waits for the program's popup menu to be shown; prints its place.
// 1 when no menu came within 30 s.
int RunOpenTrayMenu(int argc, char** argv) {
    if (argc != 3) return 2;
    HWND window = ParseWindow(argv[0]);
    WPARAM id = (WPARAM)strtoul(argv[1], nullptr, 0);
    UINT message = (UINT)strtoul(argv[2], nullptr, 0);
    if (!PostMessageA(window, message, id, WM_RBUTTONUP)) {
        fprintf(stderr, "open-tray-menu: cannot post to %s (error %lu)\n", argv[0], GetLastError());
        return 1;
    }
    DWORD start = GetTickCount();
    for (;;) {
        HWND menu = FindMenuOf(window);
        if (menu != nullptr) {
            RECT rect = {};
            GetWindowRect(menu, &rect);
            printf("menu at %ld,%ld %ldx%ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
            return 0;
        }
        if (GetTickCount() - start >= kMenuWaitMs) {
            fprintf(stderr, "open-tray-menu: no menu within %lu s\n", kMenuWaitMs / 1000);
            return 1;
        }
        Sleep(kPollMs);
    }
}

// menu-key KEY: presses KEY in the popup menu that is up: a letter is an item's access key (the
// underlined letter, which chooses it), "escape" dismisses the menu. Waits for the menu to close.
// 1 when no menu is up or it stays up 30 s.
int RunMenuKey(int argc, char** argv) {
    if (argc != 1) return 2;
    HWND menu = FindAnyMenu();
    if (menu == nullptr) {
        fprintf(stderr, "menu-key: no menu is up\n");
        return 1;
    }
    // The menu's modal loop reads the keys of its thread's queue.
    if (lstrcmpiA(argv[0], "escape") == 0) {
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
        PostMessageA(menu, WM_CHAR, (WPARAM)(unsigned char)argv[0][0], 0);
    }
    DWORD start = GetTickCount();
    while (IsWindow(menu) && IsWindowVisible(menu)) {
        if (GetTickCount() - start >= kMenuWaitMs) {
            fprintf(stderr, "menu-key: the menu stayed up\n");
            return 1;
        }
        Sleep(kPollMs);
    }
    return 0;
}
