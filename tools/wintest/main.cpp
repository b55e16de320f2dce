// Dispatches "wintest.exe COMMAND ARGS..." through a table, so a new subcommand is one line here
// and one small file beside this one.
#include <cstdio>
#include <cstring>

#include "wintest.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"watch-boxes", "watch-boxes FILE [DELAY_MS] [SECONDS] [TIMES_FILE]", RunWatchBoxes},
    {"close", "close CLASS [PID]", RunClose},
    {"wait", "wait CLASS SECONDS", RunWait},
    {"read-console", "read-console PID FILE", RunReadConsole},
    {"find-pid", "find-pid EXE_NAME", RunFindPid},
    {"proc-stats", "proc-stats PID", RunProcStats},
    {"version-info", "version-info EXE", RunVersionInfo},
    {"find-atom", "find-atom NAME", RunFindAtom},
    {"end-session", "end-session CLASS", RunEndSession},
    {"find-window", "find-window CLASS", RunFindWindow},
    {"tray-icon", "tray-icon HWND ID", RunTrayIcon},
    {"open-tray-menu", "open-tray-menu HWND ID MESSAGE", RunOpenTrayMenu},
    {"menu-key", "menu-key KEY|escape", RunMenuKey},
    {"screenshot", "screenshot FILE [CLASS...]", RunScreenshot},
    {"window-shown", "window-shown CLASS", RunWindowShown},
};

int PrintUsage(void) {
    fprintf(stderr, "usage: wintest COMMAND ARGS...\n");
    for (const Command& command : kCommands) fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return PrintUsage();
    for (const Command& command : kCommands) {
        if (strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
    }
    fprintf(stderr, "wintest: unknown command %s\n", argv[1]);
    return PrintUsage();
}
