// Drives the log as the program does, for the Wine tier: a few lines, a bare line feed, one error
// report (answered by wintest.exe), then it waits until the test has read its console, and
// closes the log twice as the shell's two shutdowns do.
//   log_probe BASE READY_FILE DONE_FILE
// BASE is the base name of the log and .ini files; the probe writes its process id to READY_FILE
// once everything is logged and closes the log when DONE_FILE appears (or after 20 s).
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/paths.h"
#include "log/log.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: log_probe BASE READY_FILE DONE_FILE\n");
        return 2;
    }
    // The program is a windowed one and starts without a console; so must the probe, or the
    // console the log opens would be refused.
    FreeConsole();
    snprintf(BaseName, sizeof BaseName - 4, "%s", argv[1]);
    BaseNameLength = (int32_t)strlen(BaseName);
    LoadConfiguration();

    LogLine("Probe started");
    LogLine("Second line");
    LogWrite("\n", 1);
    ReportError(5, "Access is denied.");
    LogLine("After the box");

    FILE* ready = fopen(argv[2], "wb");
    if (ready == nullptr) return 1;
    fprintf(ready, "%lu\n", (unsigned long)GetCurrentProcessId());
    fclose(ready);

    // Until the test has read the console: at most 60 s, which a loaded machine may need.
    for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; waited += 50) {
        Sleep(50);
    }
    CloseLogFile();
    CloseLogFile();
    return 0;
}
