// The one table of the faked calls that can fail. Each fake asks CallFails with its own name
// before doing anything that could go wrong; the answer comes from here, so a test scripts a
// failure of any of them the same way. Lookups compare names in a fixed array and never
// allocate: the no-allocation test runs the whole tick path through these fakes.
#include "fake_faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Entry {
    const char* name;
    bool release;  // gives something back; see IsReleaseCall
    int calls;     // made so far
    int failFrom;  // the call number (1-based, counted in |calls|) of the first to fail
    int failLeft;  // failures still to come from failFrom on; < 0: for ever; 0: none
    DWORD code;
};

// Every faked call that can fail, with what it returns when it does (see each fake).
Entry g_table[] = {
    // files, attributes and profiles
    {"GetModuleFileNameA", false},        // 0
    {"GetFileAttributesA", false},        // INVALID_FILE_ATTRIBUTES
    {"SetFileAttributesA", false},        // FALSE
    {"GetPrivateProfileStringA", false},  // the file cannot be read: the default is copied
    {"WritePrivateProfileStringA", false},  // FALSE
    {"CreateFileA", false},               // INVALID_HANDLE_VALUE
    {"WriteFile", false},                 // FALSE, nothing written (files and the console)
    {"CloseHandle", true},                // FALSE, the handle stays open
    // consoles
    {"AllocConsole", false},
    {"FreeConsole", true},
    {"GetStdHandle", false},              // INVALID_HANDLE_VALUE
    {"SetConsoleMode", false},
    {"SetConsoleCtrlHandler", false},
    {"SetConsoleScreenBufferSize", false},
    {"SetConsoleTitleA", false},
    {"GetConsoleMode", false},            // FALSE: no console
    {"GetConsoleScreenBufferInfo", false},
    {"SetConsoleCursorPosition", false},
    {"GetSystemMenu", false},             // null
    {"DeleteMenu", false},
    {"GetClassNameA", false},             // 0
    {"GetWindowRect", false},
    {"MoveWindow", false},
    {"SetWindowPos", false},
    {"MessageBoxA", false},               // 0, no box shown
    // window class, windows, messages and timers
    {"LoadIconA", false},                 // null
    {"LoadCursorA", false},               // null
    {"RegisterClassA", false},            // 0
    {"MessageBeep", false},
    {"CreateWindowExA", false},           // null, no WM_CREATE
    {"SetTimer", false},                  // 0, no timer
    {"KillTimer", true},
    {"GetMessageA", false},               // -1
    {"PostMessageA", false},
    {"CreateEventA", false},              // null
    {"DestroyWindow", true},              // FALSE, the window stays
    {"FindWindowExA", false},             // null
    // the simulator link: message, atoms, mappings, views, the send
    {"RegisterWindowMessageA", false},    // 0
    {"GlobalAddAtomA", false},            // 0
    {"GlobalDeleteAtom", true},           // the atom, still held
    {"CreateFileMappingA", false},        // null
    {"MapViewOfFile", false},             // null
    {"UnmapViewOfFile", true},            // FALSE, the view stays
    {"SendMessageTimeoutA", false},       // 0, before the host is asked
    // other processes
    {"OpenProcess", false},               // null
    {"QueryFullProcessImageNameA", false},  // FALSE, nothing written
    // the notification area, its menu, and what the menu opens or runs
    {"Shell_NotifyIconA", false},         // FALSE, the notification area unchanged
    {"LoadIconMetric", false},            // a failure HRESULT, no icon
    {"DestroyIcon", true},                // FALSE, the icon stays
    {"CreatePopupMenu", false},           // null
    {"TrackPopupMenu", false},            // 0, nothing chosen
    {"CreateProcessA", false},            // FALSE, nothing started
    {"ResumeThread", false},              // (DWORD)-1, the thread still suspended
    {"CreateJobObjectA", false},          // null
    {"SetInformationJobObject", false},   // FALSE, the limits unchanged
    {"AssignProcessToJobObject", false},  // FALSE, the process in no job of ours
    {"InitializeProcThreadAttributeList", false},  // FALSE, no list
    {"UpdateProcThreadAttribute", false},  // FALSE, the list unchanged
};

std::mutex g_lock;  // the log's console-handler thread reaches the fakes too
int g_sweepable;    // calls not releases, for FailNthCall
int g_sweepFailAt;  // 0: no sweep failure armed
DWORD g_sweepCode;
const char* g_swept = "";

Entry* Find(const char* name) {
    for (Entry& entry : g_table) {
        if (strcmp(entry.name, name) == 0) return &entry;
    }
    fprintf(stderr, "fault table: no faked call named \"%s\"\n", name);
    abort();
}

}  // namespace

namespace fake {

void FailCall(const char* name, DWORD code, int nth, int times) {
    std::lock_guard<std::mutex> hold(g_lock);
    Entry* entry = Find(name);
    entry->failFrom = entry->calls + (nth < 1 ? 1 : nth);
    entry->failLeft = times;
    entry->code = code;
}

void StopFailing(const char* name) {
    std::lock_guard<std::mutex> hold(g_lock);
    Find(name)->failLeft = 0;
}

void FailNthCall(DWORD code, int nth) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_sweepFailAt = g_sweepable + (nth < 1 ? 1 : nth);
    g_sweepCode = code;
    g_swept = "";
}

std::string SweptCall() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_swept;
}

int SweepableCalls() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_sweepable;
}

void ClearFailures() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (Entry& entry : g_table) entry.failLeft = 0;
    g_sweepFailAt = 0;
}

int CallCount(const char* name) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Find(name)->calls;
}

bool IsReleaseCall(const char* name) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Find(name)->release;
}

bool CallFails(const char* name) {
    std::lock_guard<std::mutex> hold(g_lock);
    Entry* entry = Find(name);
    ++entry->calls;
    if (!entry->release && ++g_sweepable == g_sweepFailAt) {
        g_sweepFailAt = 0;
        g_swept = entry->name;
        SetLastError(g_sweepCode);
        return true;
    }
    if (entry->failLeft == 0 || entry->calls < entry->failFrom) return false;
    if (entry->failLeft > 0) --entry->failLeft;
    SetLastError(entry->code);
    return true;
}

}  // namespace fake
