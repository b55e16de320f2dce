// simhost.exe: stands in for the simulator and its host module so the link can run for real.
// It owns a hidden top-level window of class "FS98MAIN" and answers the registered message
// "FsasmLib:IPC" by carrying out the request block in the mapping that the atom names.
//
//   simhost.exe [--scenario FILE] [--record FILE] [--mode MODE] [--exit-after SECONDS]
//               [--from-first-request]
// What it says (its start tick, a usage error) goes to standard output or error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simhost.h"

static UINT LinkMessage;
static ULONGLONG ProcessStartTick;  // --exit-after counts from here, whatever the origin
static ULONGLONG StartTick;         // the origin of scenario and record times
static bool OriginTaken;
static bool OriginAtFirstRequest;  // --from-first-request
static FILE* RecordFile;
static ULONGLONG ExitAfterMillis;  // 0: run until told to exit
static const UINT_PTR kScenarioTimer = 1;

// Writes a message to |stream| at once: tests read it while this process still runs.
static void Say(FILE* stream, const char* text) {
    fputs(text, stream);
    fflush(stream);
}

// Scenario and record times count from here. A test that starts the client after the host can
// ask for the first request as the origin: however long the client takes to start, it then sees
// every phase of the scenario for its whole length.
static void TakeOrigin(void) {
    StartTick = GetTickCount64();
    OriginTaken = true;
    // Tests that set scenario times against another program's GetTickCount (the stand-in
    // driver's journal, say) need the origin.
    char line[64];
    snprintf(line, sizeof line, "simhost: start tick %llu\n", (unsigned long long)StartTick);
    Say(stdout, line);
}

// Until the origin is taken the scenario stands at 0.
static uint32_t ElapsedMillis(void) {
    return OriginTaken ? (uint32_t)(GetTickCount64() - StartTick) : 0;
}

static void WriteRecord(uint32_t elapsed, const char* pairs) {
    if (RecordFile == nullptr) return;
    fprintf(RecordFile, "%u%s\n", elapsed, pairs);
    fflush(RecordFile);  // tests read it while this process still runs
}

// One exchange: the atom's name names the mapping; it is opened and mapped for this exchange
// only, so a client that closes and re-makes its mapping never finds ours still holding the name.
static LRESULT ServeRequest(HWND window, WPARAM wParam) {
    if (!OriginTaken) TakeOrigin();
    uint32_t elapsed = ElapsedMillis();
    if (ApplyScenario(elapsed)) PostMessageA(window, WM_CLOSE, 0, 0);
    HostMode mode = CurrentMode;
    if (mode == kModeHang) {
        Sleep(kHangMillis);
        WriteRecord(elapsed, " hang");
        return 0;
    }
    if (mode == kModeAnswer0) {
        WriteRecord(elapsed, " answer0");
        return 0;
    }
    char name[MAX_PATH];
    if (GlobalGetAtomNameA((ATOM)wParam, name, sizeof name) == 0) {
        WriteRecord(elapsed, " no-atom");
        return 0;
    }
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (mapping == nullptr) {
        WriteRecord(elapsed, " no-mapping");
        return 0;
    }
    uint8_t* view = (uint8_t*)MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (view == nullptr) {
        CloseHandle(mapping);
        WriteRecord(elapsed, " no-view");
        return 0;
    }
    // The mapping's real size bounds the walk: the client may have made it smaller than 16384.
    MEMORY_BASIC_INFORMATION info;
    size_t size = VirtualQuery(view, &info, sizeof info) != 0 ? info.RegionSize : 0;
    char pairs[4096] = "";
    uint32_t answer = ServeBlock(view, size, mode, pairs, sizeof pairs);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    WriteRecord(elapsed, pairs);
    return answer;
}

static LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LinkMessage && LinkMessage != 0) return ServeRequest(window, wParam);
    switch (message) {
    case WM_TIMER:
        if (ApplyScenario(ElapsedMillis()) || (ExitAfterMillis != 0 && GetTickCount64() - ProcessStartTick >= ExitAfterMillis)) {
            DestroyWindow(window);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static int Usage(const char* problem) {
    char text[MAX_PATH + 400];
    snprintf(text, sizeof text,
             "simhost: %s\nusage: simhost.exe [--scenario FILE] [--record FILE] "
             "[--mode normal|answer0|hang|damage-kind|damage-count|damage-ref] "
             "[--exit-after SECONDS] [--from-first-request]\n", problem);
    Say(stderr, text);
    return 2;
}

int main(int argc, char** argv) {
    ProcessStartTick = GetTickCount64();
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (strcmp(option, "--from-first-request") == 0) {
            OriginAtFirstRequest = true;
            continue;
        }
        if (i + 1 >= argc) return Usage("an option lacks its value");
        const char* value = argv[++i];
        char error[MAX_PATH + 64];
        if (strcmp(option, "--scenario") == 0) {
            if (!LoadScenario(value, error, sizeof error)) return Usage(error);
        } else if (strcmp(option, "--record") == 0) {
            RecordFile = fopen(value, "w");
            if (RecordFile == nullptr) return Usage("cannot write the record file");
        } else if (strcmp(option, "--mode") == 0) {
            if (!ParseMode(value, &CurrentMode)) return Usage("unknown mode");
        } else if (strcmp(option, "--exit-after") == 0) {
            char* end = nullptr;
            double seconds = strtod(value, &end);
            if (*end != '\0' || !(seconds > 0) || seconds > 86400) return Usage("bad --exit-after");
            ExitAfterMillis = (ULONGLONG)(seconds * 1000);
        } else {
            return Usage("unknown option");
        }
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "FS98MAIN";
    LinkMessage = RegisterWindowMessageA("FsasmLib:IPC");
    if (LinkMessage == 0 || RegisterClassA(&windowClass) == 0) return Usage("cannot register");
    // The window is how a client finds the host, and it may send at once: every value and mode
    // the scenario sets at 0 is in place before the window exists.
    if (!OriginAtFirstRequest) TakeOrigin();
    ApplyScenario(0);
    // Never shown: tests and the demo only need it to be found and to answer.
    HWND window = CreateWindowExA(0, "FS98MAIN", "simhost", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return Usage("cannot create the window");
    SetTimer(window, kScenarioTimer, 10, nullptr);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (RecordFile != nullptr) fclose(RecordFile);
    return 0;
}
