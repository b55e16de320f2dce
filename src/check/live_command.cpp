// The command line of quillmere-check --live and --watch: what was asked, said back in words when
// it cannot be done, and the configuration read through the program's own loader (read only: not
// even the check's probe of the folder is made).
#include <cstring>

#include "check/check.h"
#include "check/live.h"
#include "config/settings.h"

namespace {

const char kLiveUsage[] =
    "usage: quillmere-check --live [--for SECONDS] [--json] [FILE]\n"
    "       quillmere-check --watch FROM-TO [--for SECONDS] [--json] [FILE]\n"
    "  --live: every configured key's value as the simulator gives it, what the device gets, the range seen;\n"
    "          at the end a line for each axis whose seen range differs from its configured ends.\n"
    "  --watch: the fields of offsets FROM to TO (hexadecimal, TO the first past the span, at most 4096 bytes)\n"
    "          that change, most values first, each with a key line for an axis.\n"
    "  Polls every PollPeriod of FILE (Quillmere.ini beside quillmere-check without FILE; --watch without\n"
    "  one polls every 50 ms). Ends at Ctrl+C, the console's close or after --for SECONDS. Changes no file.\n"
    "  Exit code: 0 values were read, 2 a bad command line or a configuration that cannot be read or\n"
    "  feeds nothing, 3 no simulator answered.\n";

const uint32_t kMostSeconds = 86400;  // a day: a run meant to last longer is one left behind

// A whole number of seconds, 1 to a day, in decimal digits alone.
int ParseSeconds(const char* text, uint32_t* seconds) {
    uint32_t value = 0;
    if (*text == '\0') return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10u + (uint32_t)(*p - '0');
        if (value > kMostSeconds) return 0;
    }
    if (value == 0) return 0;
    *seconds = value;
    return 1;
}

int Refuse(const char* format, const char* text) {
    fputs("quillmere-check: ", stderr);
    fprintf(stderr, format, text);
    fputs("\n", stderr);
    fputs(kLiveUsage, stderr);
    return 2;
}

// Reads |path| as the program's load reads it: the mapping table, both masks and the options.
// Returns 0 with the reason in words, the check's own, when the file cannot be read.
int ReadConfigurationOnly(const char* path, const char** problem) {
    DWORD attributes = GetFileAttributesA(path);
    static FileScan scan;
    if (strlen(path) >= sizeof IniPath) {
        *problem = "its path is too long for the program";
    } else if (attributes == INVALID_FILE_ATTRIBUTES) {
        *problem = "there is no such file";
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *problem = "it is a folder";
    } else if (!ScanFile(path, &scan)) {
        *problem = "it cannot be opened";
    } else {
        snprintf(IniPath, sizeof IniPath, "%s", path);
        ConfiguredMask = 0;
        PovSwitchMask = 0;
        ReadMappingFile();
        return 1;
    }
    return 0;
}

}  // namespace

int AsksForLive(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--live") == 0 || strcmp(argv[i], "--watch") == 0) return 1;
    }
    return 0;
}

int RunLiveCommand(int argc, char** argv, const char* defaultIni,
                   void (*fullPath)(const char* path, char* out, size_t size), FILE* out) {
    LiveRequest request;
    request.watch = 0;
    request.from = request.to = 0;
    request.seconds = 0;
    request.json = 0;
    request.pollPeriod = kDefaultPollPeriod;
    int live = 0;
    const char* span = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--live") == 0) {
            live = 1;
        } else if (strcmp(a, "--json") == 0) {
            request.json = 1;
        } else if (strcmp(a, "--watch") == 0 || strcmp(a, "--for") == 0) {
            if (i + 1 >= argc) return Refuse("%s needs a value", a);
            const char* value = argv[++i];
            if (a[2] == 'w') {
                span = value;
            } else if (!ParseSeconds(value, &request.seconds)) {
                return Refuse("--for %s: give a whole number of seconds from 1 to 86400", value);
            }
        } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0 || strcmp(a, "/?") == 0) {
            fputs(kLiveUsage, out);
            return 0;
        } else if (a[0] == '-') {
            return Refuse("%s is no option of --live or --watch", a);
        } else if (file != nullptr) {
            return Refuse("one configuration at a time: %s is a second", a);
        } else {
            file = a;
        }
    }
    if (live && span != nullptr) return Refuse("%s", "--live and --watch are two different runs: give one of them");
    if (span != nullptr) {
        std::string why;
        if (!ParseWatchSpan(span, &request.from, &request.to, &why)) {
            std::string text = std::string("--watch ") + span + ": " + why;
            return Refuse("%s", text.c_str());
        }
        request.watch = 1;
    }

    const char* shown = file != nullptr ? file : defaultIni;
    static char path[kPathSize + 1];
    fullPath(shown, path, sizeof path);
    const char* problem = nullptr;
    if (ReadConfigurationOnly(path, &problem)) {
        request.shownName = shown;
        request.pollPeriod = PollPeriod;
    } else if (!request.watch || file != nullptr) {
        // --watch needs no configuration, but one named must be one it can read.
        fprintf(stderr, "quillmere-check: %s cannot be read: %s\n", shown, problem);
        return 2;
    }
    if (!request.watch && CollectLiveKeys().empty()) {
        fprintf(stderr,
                "quillmere-check: %s feeds no control that reads an offset: nothing to show live "
                "(quillmere-check %s says why; --watch FROM-TO finds offsets)\n",
                shown, shown);
        return 2;
    }
    return RunLive(&request, out);
}
