// What the log's tests share: the banners and a run started as the shell starts one.
#pragma once

#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "config_fixture.h"
#include "fake_files.h"
#include "fake_journal.h"

namespace logtest {

const std::string kOpened = "********* \"Quillmere\" Log file opened *********\r\n";
const std::string kClosed = "********* \"Quillmere\" Log file closed *********\r\n";

inline std::string IniFile() { return fake::TempPath("Quillmere.ini"); }
inline std::string LogPath() { return fake::TempPath("Quillmere.log"); }

// Starts a run as the shell does: base name from the module path, then the first configuration
// load, which builds the INI path. |ini| is the configuration file's text, or null for none.
inline void StartRun(const char* ini) {
    PlaceProgram(ini);
    DeriveBaseName(nullptr);
    LoadConfiguration();
    fake::ClearCalls();
}

}  // namespace logtest
