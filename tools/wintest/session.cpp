// end-session: the end of a session as one program's window meets it. At log-off or shut-down
// the system sends each top-level window WM_QUERYENDSESSION and, once every program has agreed,
// WM_ENDSESSION with wParam TRUE; after that it may end the process at any time.
#include <windows.h>

#include <cstdio>

#include "wintest.h"

// end-session CLASS: sends both messages to the first top-level window of CLASS (the shut-down
// form: lParam 0), each with the 5 seconds the system waits for a program that does not answer,
// and prints the answer to WM_QUERYENDSESSION. Exit 1 when there is no such window, or a message
// was not answered in time.
int RunEndSession(int argc, char** argv) {
    if (argc != 1) return 2;
    HWND window = FindWindowA(argv[0], nullptr);
    if (window == nullptr) {
        fprintf(stderr, "end-session: no window of class %s\n", argv[0]);
        return 1;
    }
    DWORD_PTR agreed = 0;
    if (!SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &agreed)) {
        fprintf(stderr, "end-session: WM_QUERYENDSESSION not answered (error %lu)\n", GetLastError());
        return 1;
    }
    printf("agreed %lu\n", (unsigned long)agreed);
    fflush(stdout);
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &ignored)) {
        fprintf(stderr, "end-session: WM_ENDSESSION not answered (error %lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
