// gui_probe.exe: a windowed program that reports the console it found at start, for the Wine
// tier's check of how scripts start windowed programs. Windows never gives a windowed program a
// console, so its first AllocConsole succeeds; a launcher that hands it one makes that call fail
// with error 5, and the program's own console (its log's live view) never exists.
//   gui_probe.exe REPORT [EXIT_CODE]
// writes one line to REPORT:
//   "AllocConsole 1 error 0 window 1 visible 1" (or what was found), then ends with EXIT_CODE
// (default 0) when AllocConsole succeeded and with 3 when it failed, so the launcher's handing
// back of the exit code is shown too. A line "stdout" on standard output shows whether the
// launcher passed its output on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    printf("stdout\n");
    fflush(stdout);
    HWND before = GetConsoleWindow();
    BOOL allocated = AllocConsole();
    DWORD error = allocated ? 0 : GetLastError();
    HWND console = GetConsoleWindow();
    if (__argc < 2) return 2;
    FILE* report = fopen(__argv[1], "w");
    if (report == nullptr) return 2;
    fprintf(report, "AllocConsole %d error %lu window %d visible %d before %d\n", allocated ? 1 : 0,
            (unsigned long)error, console != nullptr ? 1 : 0,
            console != nullptr && IsWindowVisible(console) ? 1 : 0, before != nullptr ? 1 : 0);
    fclose(report);
    return allocated ? (__argc > 2 ? atoi(__argv[2]) : 0) : 3;
}
