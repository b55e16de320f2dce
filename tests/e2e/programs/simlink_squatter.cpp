// Starts a program with a mapping of its link name already held, for the Wine tier: the link name
// carries the process id, so the program is created suspended, the mapping made under its id, and
// only then is it let run. The program gets no console of ours, as when started from the desktop.
//   simlink_squatter PROGRAM HOLD_MS
// The mapping is held for HOLD_MS after the program is resumed (or until it ends), then let go.
// Prints the program's process id; exits with the program's exit code, or 3 when the program or
// the mapping cannot be made, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: simlink_squatter PROGRAM HOLD_MS\n");
        return 2;
    }
    DWORD hold = (DWORD)strtoul(argv[2], nullptr, 10);
    char commandLine[MAX_PATH + 2];
    snprintf(commandLine, sizeof commandLine, "%s", argv[1]);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED | DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        fprintf(stderr, "simlink_squatter: cannot start %s: error %lu\n", argv[1], GetLastError());
        return 3;
    }
    // The same text the program formats for its own link.
    char name[40];
    snprintf(name, sizeof name, "FsasmLib:IPC:%X:%X", (unsigned)process.dwProcessId, 1u);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16384, name);
    if (mapping == nullptr) {
        fprintf(stderr, "simlink_squatter: cannot make %s: error %lu\n", name, GetLastError());
        TerminateProcess(process.hProcess, 3);
        return 3;
    }
    printf("pid %lu holds %s\n", process.dwProcessId, name);
    fflush(stdout);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, hold);
    CloseHandle(mapping);
    printf("let go of %s\n", name);
    fflush(stdout);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 3;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}
