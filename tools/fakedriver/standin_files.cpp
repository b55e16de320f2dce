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

// "axes D U...": the HID usages (0x30 to 0x37, hexadecimal with or without 0x) device D has;
// none after D: no axis at all.
void ApplyAxesLine(const char* rest, int device, StandinSettings* settings) {
    uint32_t axes = 0;
    char* end;
    for (unsigned long usage = strtoul(rest, &end, 16); end != rest; usage = strtoul(rest, &end, 16)) {
        if (usage < 0x30 || usage > 0x37) return;  // malformed: the line is skipped
        axes |= 1u << (usage - 0x30);
        rest = end;
    }
    settings->axes[device] = axes;
}

void ApplySettingsLine(const char* line, StandinSettings* settings) {
    char word[16];
    int a = 0, b = 0, c = 0;
    int consumed = 0;
    int fields = sscanf(line, "%15s %d %d %d", word, &a, &b, &c);
    bool device = fields >= 2 && a >= 1 && a <= kStandinDevices;
    if (fields >= 2 && strcmp(word, "enabled") == 0) {
        settings->enabled = a;
    } else if (fields == 3 && device && strcmp(word, "status") == 0) {
        settings->status[a] = b;
    } else if (fields == 3 && device && strcmp(word, "acquire") == 0) {
        settings->acquire[a] = b;
    } else if (fields == 3 && device && strcmp(word, "buttons") == 0) {
        settings->buttons[a] = b;
    } else if (fields == 4 && device && strcmp(word, "hats") == 0) {
        settings->continuousHats[a] = b;
        settings->fourWayHats[a] = c;
    } else if (fields == 3 && device && strcmp(word, "owner") == 0) {
        settings->owner[a] = b;
    } else if (fields >= 2 && device && strcmp(word, "axes") == 0 &&
               sscanf(line, "%*15s %*d%n", &consumed) == 0 && consumed > 0) {
        ApplyAxesLine(line + consumed, a, settings);
    } else if (strcmp(word, "versions") == 0) {
        unsigned library = 0, driver = 0;
        if (sscanf(line, "%*15s %x %x", &library, &driver) == 2) {
            settings->libraryVersion = library & 0xFFFF;
            settings->driverVersion = driver & 0xFFFF;
        }
    }
}

}  // namespace

void ReadSettings(StandinSettings* settings) {
    settings->enabled = 1;
    for (int d = 0; d <= kStandinDevices; ++d) {
        settings->status[d] = kDeviceFree;
        settings->acquire[d] = 1;
        settings->axes[d] = 0xFF;
        settings->buttons[d] = 128;
        settings->continuousHats[d] = 4;
        settings->fourWayHats[d] = 4;
        settings->owner[d] = -1;
    }
    settings->libraryVersion = 0x0219;
    settings->driverVersion = 0x0219;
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

void AppendJournal(const char* function, const char* device, const char* result, const uint8_t* report,
                   const char* extra) {
    char line[64 + 2 * kStandinReportSize + 4];
    int length = snprintf(line, sizeof line, "%lu %s %s %s", (unsigned long)GetTickCount(), function, device, result);
    if (extra != NULL) length += snprintf(line + length, sizeof line - (size_t)length, " %s", extra);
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
