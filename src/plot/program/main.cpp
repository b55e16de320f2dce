// quillmere-plot [LOG] [-o PAGE]: draws a run's log as one HTML page. Without LOG it reads the log
// that Quillmere.exe in this program's folder writes; without -o it writes the page beside the
// log, with the log's name and ".html". Lines it cannot read are named on standard error and
// skipped; the page shows the rest.
//
// Exit codes: 0 the page was written; 1 the log could not be read or the page not written;
// 2 the command line was wrong.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/paths.h"
#include "plot/plot.h"

namespace {

const char kUsage[] =
    "usage: quillmere-plot [LOG] [-o PAGE]\n"
    "  LOG   the log to draw (default: Quillmere.log beside this program)\n"
    "  PAGE  the page to write (default: LOG with .html in place of its extension)\n";

// This program's own path, so the default log is found beside it whatever the current folder.
std::string OwnPath(void) {
    char path[kPathSize];
    ReadProgramPath(nullptr, path, sizeof path);
    return path;
}

bool WriteWholeFile(const char* path, const std::string& bytes) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* logArg = nullptr;
    const char* pageArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc || pageArg != nullptr) {
                fputs(kUsage, stderr);
                return 2;
            }
            pageArg = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "quillmere-plot: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else if (logArg == nullptr) {
            logArg = argv[i];
        } else {
            fputs(kUsage, stderr);
            return 2;
        }
    }
    std::string logPath = logArg != nullptr ? logArg : DefaultLogPath(OwnPath().c_str());
    std::string pagePath = pageArg != nullptr ? pageArg : DefaultChartPath(logPath.c_str());
    if (pagePath == logPath || IsSameFile(pagePath.c_str(), logPath.c_str())) {
        fprintf(stderr, "quillmere-plot: the page would overwrite the log %s\n", logPath.c_str());
        return 2;
    }

    // A log the tool cannot hold ends the run with a message, never an abort: the standard
    // containers report running out of memory only by throwing, and this is the one place that
    // hears it. Everything taken is given back as the throw unwinds.
    try {
        auto start = std::chrono::steady_clock::now();
        std::string bytes;
        int read = ReadLogFile(logPath.c_str(), kMaxLogBytes, &bytes);
        if (read == kLogUnreadable) {
            fprintf(stderr, "quillmere-plot: cannot read %s: %s\n", logPath.c_str(), strerror(errno));
            return 1;
        }
        if (read == kLogTooLarge) {
            fprintf(stderr, "quillmere-plot: cannot read %s: it is larger than the %llu MiB this tool reads\n",
                    logPath.c_str(), (unsigned long long)(kMaxLogBytes >> 20));
            return 1;
        }
        // The run is large (sixteen devices' series); it lives on the heap, not the stack.
        std::unique_ptr<PlotRun> run(new PlotRun());
        ReadLog(bytes.data(), bytes.size(), logPath.c_str(), run.get(), stderr);
        std::string page;
        // The page is titled with the log as the user named it; double-clicked, that is the log's
        // own name, not its full path: the page lies beside it.
        const char* title = logArg != nullptr ? logArg : logPath.c_str() + FileNameStart(logPath.c_str());
        WritePlotPage(*run, title, &page);
        if (!WriteWholeFile(pagePath.c_str(), page)) {
            fprintf(stderr, "quillmere-plot: cannot write %s: %s\n", pagePath.c_str(), strerror(errno));
            return 1;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("quillmere-plot: %s: %llu lines, %llu changes, %llu errors, %llu skipped -> %s (%zu bytes, %.2f s)\n",
               logPath.c_str(), (unsigned long long)run->lines, (unsigned long long)run->changes,
               (unsigned long long)run->errors, (unsigned long long)run->skipped, pagePath.c_str(), page.size(),
               seconds);
        return 0;
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "quillmere-plot: not enough memory to draw %s: no page written\n", logPath.c_str());
        return 1;
    }
}
