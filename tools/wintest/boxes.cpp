// watch-boxes: stands in for the user in front of the program's warning boxes. Each box's text
// is appended to a file as one line (the file is opened and closed per box, so a script can read
// it at any moment), then the box's OK button is pressed after a delay. A second file, if named,
// gets the GetTickCount of both moments per box, so a test can set them against the stand-in
// driver's journal, which uses the same clock.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "wintest.h"

namespace {

const DWORD kPollMs = 20;

// Appends |text| and a line feed to |path|. Returns 0 when the file cannot be written.
int AppendLine(const char* path, const char* text) {
    FILE* file = fopen(path, "ab");
    if (file == nullptr) return 0;
    fprintf(file, "%s\n", text);
    fclose(file);
    return 1;
}

}  // namespace

// watch-boxes FILE [DELAY_MS] [SECONDS] [TIMES_FILE]: runs until SECONDS have passed (0 or none:
// forever), answering every "Quillmere Error" box; TIMES_FILE gets "SEEN ANSWERED" ticks per box.
// Exit 0 at the end of the time, 1 if a file cannot be written.
int RunWatchBoxes(int argc, char** argv) {
    if (argc < 1) {
        fprintf(stderr, "usage: wintest watch-boxes FILE [DELAY_MS] [SECONDS] [TIMES_FILE]\n");
        return 2;
    }
    const char* path = argv[0];
    DWORD delay = argc > 1 ? (DWORD)strtoul(argv[1], nullptr, 10) : 0;
    DWORD seconds = argc > 2 ? (DWORD)strtoul(argv[2], nullptr, 10) : 0;
    const char* timesPath = argc > 3 ? argv[3] : nullptr;
    DWORD start = GetTickCount();
    HWND answered = nullptr;
    while (seconds == 0 || GetTickCount() - start < seconds * 1000u) {
        HWND box = FindWindowA("#32770", "Quillmere Error");
        // A box we pressed OK on can linger a moment; it must not be recorded twice.
        if (box != nullptr && box != answered && IsWindowVisible(box)) {
            DWORD seen = GetTickCount();
            char text[1024];
            text[0] = '\0';
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            if (!AppendLine(path, text)) {
                fprintf(stderr, "wintest: cannot write %s\n", path);
                return 1;
            }
            Sleep(delay);
            DWORD pressed = GetTickCount();
            SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            answered = box;
            char times[32];
            snprintf(times, sizeof times, "%lu %lu", (unsigned long)seen, (unsigned long)pressed);
            if (timesPath != nullptr && !AppendLine(timesPath, times)) {
                fprintf(stderr, "wintest: cannot write %s\n", timesPath);
                return 1;
            }
        }
        if (answered != nullptr && !IsWindow(answered)) answered = nullptr;
        Sleep(kPollMs);
    }
    return 0;
}
