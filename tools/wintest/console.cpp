// read-console: copies the visible text of another process's console into a file, so a test
// can see what the program showed its user there. Rows are written with trailing blanks
// trimmed, up to the last row that holds anything.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "wintest.h"

namespace {

const int kMaxColumns = 1024;

}  // namespace

// read-console PID FILE: attaches to the console of process PID and writes its screen buffer's
// text to FILE. Exit 1 when the console cannot be reached or FILE cannot be written. Messages go
// to our own standard error, which stays ours after we leave our console.
int RunReadConsole(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: wintest read-console PID FILE\n");
        return 2;
    }
    DWORD pid = (DWORD)strtoul(argv[0], nullptr, 10);
    // A process has one console at a time: ours has to go before we can attach to theirs.
    FreeConsole();
    if (!AttachConsole(pid)) {
        fprintf(stderr, "wintest: AttachConsole(%lu) failed: %lu\n", (unsigned long)pid, GetLastError());
        return 1;
    }
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
        fprintf(stderr, "wintest: cannot read the console of %lu: %lu\n", (unsigned long)pid, GetLastError());
        FreeConsole();
        return 1;
    }
    int columns = info.dwSize.X < kMaxColumns ? info.dwSize.X : kMaxColumns;
    FILE* out = fopen(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "wintest: cannot write %s\n", argv[1]);
        CloseHandle(screen);
        FreeConsole();
        return 1;
    }
    // Empty rows are held back until a later row shows they are inside the text.
    int pendingEmpty = 0;
    for (SHORT row = 0; row < info.dwSize.Y; ++row) {
        char text[kMaxColumns + 1];
        DWORD read = 0;
        COORD at = {0, row};
        if (!ReadConsoleOutputCharacterA(screen, text, (DWORD)columns, at, &read)) break;
        while (read > 0 && (text[read - 1] == ' ' || text[read - 1] == '\0')) --read;
        if (read == 0) {
            ++pendingEmpty;
            continue;
        }
        for (; pendingEmpty > 0; --pendingEmpty) fputc('\n', out);
        fwrite(text, 1, read, out);
        fputc('\n', out);
    }
    fclose(out);
    CloseHandle(screen);
    FreeConsole();
    return 0;
}
