// close, wait and window-shown: a script's handles on a program's top-level windows, found by
// class name.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "wintest.h"

// The first top-level window of |className| that process |pid| owns, for EnumWindows.
struct WindowOfProcess {
    const char* className;
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM param) {
    WindowOfProcess* wanted = (WindowOfProcess*)param;
    char name[256];
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != wanted->pid || GetClassNameA(window, name, sizeof name) == 0 || lstrcmpA(name, wanted->className) != 0) {
        return TRUE;
    }
    wanted->found = window;
    return FALSE;
}

// close CLASS [PID]: posts WM_CLOSE to the first top-level window of CLASS (of process PID, when
// given: one of two copies of a program), as a user closing it would. Exit 1 when there is none.
int RunClose(int argc, char** argv) {
    if (argc < 1) {
        fprintf(stderr, "usage: wintest close CLASS [PID]\n");
        return 2;
    }
    HWND window = nullptr;
    if (argc >= 2) {
        WindowOfProcess wanted = {argv[0], (DWORD)strtoul(argv[1], nullptr, 10), nullptr};
        EnumWindows(FindWindowOfProcess, (LPARAM)&wanted);
        window = wanted.found;
    } else {
        window = FindWindowA(argv[0], nullptr);
    }
    if (window == nullptr) {
        fprintf(stderr, "wintest: no window of class %s\n", argv[0]);
        return 1;
    }
    return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

// wait CLASS SECONDS: exit 0 as soon as a top-level window of CLASS exists, 1 after SECONDS.
int RunWait(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: wintest wait CLASS SECONDS\n");
        return 2;
    }
    DWORD limit = (DWORD)strtoul(argv[1], nullptr, 10) * 1000u;
    DWORD start = GetTickCount();
    for (;;) {
        if (FindWindowA(argv[0], nullptr) != nullptr) return 0;
        if (GetTickCount() - start >= limit) return 1;
        Sleep(20);
    }
}

// window-shown CLASS: exit 0 when a top-level window of CLASS exists and is shown, 1 when there is
// none or it is hidden; prints which.
int RunWindowShown(int argc, char** argv) {
    if (argc != 1) return 2;
    HWND window = FindWindowA(argv[0], nullptr);
    if (window == nullptr) {
        printf("none\n");
        return 1;
    }
    int shown = IsWindowVisible(window) != FALSE;
    printf("%s\n", shown ? "shown" : "hidden");
    return shown ? 0 : 1;
}
