// Where the chart's files are when the user names none: the log that Quillmere.exe beside this
// program writes, and beside that log a page of the same name.
#include <cstring>

#include "config/paths.h"
#include "plot/plot.h"

std::string DefaultLogPath(const char* programPath) {
    std::string path = programPath != nullptr ? programPath : "";
    std::string log(path.size() + sizeof kProgramLogName, '\0');
    FormatFileBeside(&log[0], log.size(), path.c_str(), kProgramLogName);
    log.resize(strlen(log.c_str()));
    return log;
}

std::string DefaultChartPath(const char* logPath) {
    std::string path = logPath != nullptr ? logPath : "";
    size_t name = FileNameStart(path.c_str());
    size_t dot = path.find_last_of('.');
    // Only a dot in the file's own name starts an extension; "run.d/log" has none. A name that is
    // all extension (".log") keeps it as its name.
    if (dot != std::string::npos && dot > name) path.erase(dot);
    return path + ".html";
}
