// Looking at another process from outside: its pid by executable name, and the two figures a
// long run must keep flat, its handle count and its private memory.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

#include "wintest.h"

// find-pid EXE_NAME: prints the pid of the first process whose executable name matches, case
// ignored. 1 when there is none.
int RunFindPid(int argc, char** argv) {
    if (argc != 1) return 2;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "find-pid: no process snapshot (error %lu)\n", GetLastError());
        return 1;
    }
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && found == 0; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, argv[0]) == 0) found = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    if (found == 0) {
        fprintf(stderr, "find-pid: no process %s\n", argv[0]);
        return 1;
    }
    printf("%lu\n", found);
    return 0;
}

// proc-stats PID: prints "handles=N private=BYTES" for the process. 1 when it cannot be opened
// or asked.
int RunProcStats(int argc, char** argv) {
    if (argc != 1) return 2;
    DWORD pid = (DWORD)strtoul(argv[0], nullptr, 10);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) {
        fprintf(stderr, "proc-stats: cannot open process %lu (error %lu)\n", pid, GetLastError());
        return 1;
    }
    DWORD handles = 0;
    PROCESS_MEMORY_COUNTERS_EX memory;
    memory.cb = sizeof memory;
    BOOL ok = GetProcessHandleCount(process, &handles) &&
              GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory);
    DWORD error = GetLastError();
    CloseHandle(process);
    if (!ok) {
        fprintf(stderr, "proc-stats: process %lu not readable (error %lu)\n", pid, error);
        return 1;
    }
    printf("handles=%lu private=%llu\n", handles, (unsigned long long)memory.PrivateUsage);
    return 0;
}
