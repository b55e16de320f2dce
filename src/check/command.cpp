// The command line of quillmere-check: [--json] [FILE]. Without a file it checks the one the
// program beside it reads; the caller says where that is, as only it knows its platform.
#include <cstring>

#include "check/check.h"
#include "check/live.h"
#include "log/log.h"
#include "log/log_line.h"

namespace {

const char kUsage[] =
    "usage: quillmere-check [--json] [FILE]\n"
    "  Says, for every line of a Quillmere configuration, what the program will do with it.\n"
    "  Without FILE: Quillmere.ini in the folder of quillmere-check, the file Quillmere.exe there reads.\n"
    "  Exit code: 0 all used as written, 1 warnings or keys not used as written, 2 the file cannot\n"
    "  be read or no device section yields a control.\n"
    "  --live and --watch FROM-TO show the simulator's values as they come (--live --help says more).\n";

}  // namespace

int RunCheckCommand(int argc, char** argv, const char* defaultIni,
                    void (*fullPath)(const char* path, char* out, size_t size), int (*bindDriver)(DriverTable*),
                    FILE* out) {
    if (AsksForLive(argc, argv)) return RunLiveCommand(argc, argv, defaultIni, fullPath, out);
    int json = 0;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--json") == 0) {
            json = 1;
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "/?") == 0) {
            fputs(kUsage, out);
            return 0;
        } else if (argv[i][0] == '-' || file != nullptr) {
            fputs(kUsage, stderr);
            return 2;
        } else {
            file = argv[i];
        }
    }
    const char* shown = file != nullptr ? file : defaultIni;
    static char path[kPathSize + 1];
    fullPath(shown, path, sizeof path);
    CheckResult result;
    CheckConfiguration(path, &result);
    // The driver is asked once the file is read: the comparison reads the table the check loaded.
    if (bindDriver == nullptr) {
        AskDriver(nullptr, "this build of quillmere-check has no driver to ask (only the Windows one asks it)", &result);
    } else {
        static DriverTable driver;
        if (bindDriver(&driver)) {
            AskDriver(&driver, nullptr, &result);
        } else {
            char why[kLogTextSize];
            FormatDriverLoadErrorText(why, sizeof why, DriverLoadError, DriverMissingFunction);
            AskDriver(nullptr, why, &result);
        }
    }
    if (json) {
        PrintCheckJson(&result, shown, out);
    } else {
        PrintCheckText(&result, shown, out);
    }
    fflush(out);
    return result.exitCode;
}
