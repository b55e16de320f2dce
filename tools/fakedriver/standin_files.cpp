// The stand-in driver's two files, both found beside the library itself (not the program), so a
// test folder holding the program, the library and the settings is self-contained.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "standin.h"

namespace {

const char kSettingsName[] = "vJoyInterface.settings";
const char kJournalName[] = "vJoyInterface.journal";

// Builds the path of |name| in the library's folder. Returns false when the folder is unknown.
bool PathBesideLibrary(const char* name, char* path, size_t size) {
    HMODULE self = NULL;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)(void*)&PathBesideLibrary, &self)) {
        return false;
    }
    char module[kStandinPathSize];
    DWORD length = GetModuleFileNameA(self, module, sizeof module);
    if (length == 0 || length >= sizeof module) return false;
    char* slash = strrchr(module, '\\');
    if (slash == NULL) return false;
    slash[1] = '\0';
    int written = snprintf(path, size, "%s%s", module, name);
    return written > 0 && (size_t)written < size;
}

void ApplySettingsLine(const char* line, StandinSettings* settings) {
    char word[16];
    int a = 0, b = 0;
    int fields = sscanf(line, "%15s %d %d", word, &a, &b);
    if (fields >= 2 && strcmp(word, "enabled") == 0) {
        settings->enabled = a;
    } else if (fields == 3 && a >= 1 && a <= kStandinDevices && strcmp(word, "status") == 0) {
        settings->status[a] = b;
    } else if (fields == 3 && a >= 1 && a <= kStandinDevices && strcmp(word, "acquire") == 0) {
        settings->acquire[a] = b;
    }
}

}  // namespace

void ReadSettings(StandinSettings* settings) {
    settings->enabled = 1;
    for (int d = 0; d <= kStandinDevices; ++d) {
        settings->status[d] = 1;
        settings->acquire[d] = 1;
    }
    char path[kStandinPathSize + 32];
    if (!PathBesideLibrary(kSettingsName, path, sizeof path)) return;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    char text[4096];
    DWORD got = 0;
    if (!ReadFile(file, text, sizeof text - 1, &got, NULL)) got = 0;
    CloseHandle(file);
    text[got] = '\0';
    for (char* line = text; line && *line;) {
        char* end = strpbrk(line, "\r\n");
        if (end) *end = '\0';
        ApplySettingsLine(line, settings);
        line = end ? end + 1 : NULL;
    }
}

// The journal stays open from the first call to the end of the process: opening and closing it
// for each of a cycle's 48 calls cost the run under Wine several milliseconds a cycle, time the
// real driver never takes. Each line is still one append, written through at once, so a test
// reading the journal while the program runs sees every call as it happens.
static HANDLE OpenJournal() {
    static HANDLE journal = INVALID_HANDLE_VALUE;
    if (journal == INVALID_HANDLE_VALUE) {
        char path[kStandinPathSize + 32];
        if (!PathBesideLibrary(kJournalName, path, sizeof path)) return INVALID_HANDLE_VALUE;
        journal = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    }
    return journal;
}

void AppendJournal(const char* function, const char* device, const char* result, const uint8_t* report) {
    char line[64 + 2 * kStandinReportSize + 4];
    int length = snprintf(line, sizeof line, "%lu %s %s %s", (unsigned long)GetTickCount(), function, device, result);
    if (report != NULL) {
        line[length++] = ' ';
        for (int i = 0; i < kStandinReportSize; ++i) {
            length += snprintf(line + length, sizeof line - (size_t)length, "%02X", report[i]);
        }
    }
    line[length++] = '\r';
    line[length++] = '\n';
    HANDLE journal = OpenJournal();
    if (journal == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(journal, line, (DWORD)length, &written, NULL);
}
