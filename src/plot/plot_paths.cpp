// Where the chart's files are when the user names none: the log that Quillmere.exe beside this
// program writes, and beside that log a page of the same name.
#include <cstring>

#include "plot/plot.h"

namespace {

// Where the last path component begins: after the last '\\' or '/' (a drive's "C:" counts too).
size_t NameStart(const std::string& path) {
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string DefaultLogPath(const char* programPath) {
    std::string path = programPath != nullptr ? programPath : "";
    return path.substr(0, NameStart(path)) + "Quillmere.log";
}

std::string DefaultChartPath(const char* logPath) {
    std::string path = logPath != nullptr ? logPath : "";
    size_t name = NameStart(path);
    size_t dot = path.find_last_of('.');
    // Only a dot in the file's own name starts an extension; "run.d/log" has none. A name that is
    // all extension (".log") keeps it as its name.
    if (dot != std::string::npos && dot > name) path.erase(dot);
    return path + ".html";
}
