// What every Wine test program does first: take the configuration beside a given base name and
// wait for the stand-in simulator's window, as the real program's first poll tick would find it.
#pragma once

#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/paths.h"
#include "simlink/simlink.h"

// Uses |base| (a path without ".ini") as the base name and loads its configuration.
inline void LoadProbeConfiguration(const char* base) {
    FreeConsole();  // the program is a windowed one; its log opens a console of its own
    snprintf(BaseName, sizeof BaseName - 4, "%s", base);
    BaseNameLength = (int32_t)strlen(BaseName);
    LoadConfiguration();
}

// Waits up to 60 s for the "FS98MAIN" window and stores it as the simulator window; false, with
// a message, when none appears. The host is started beside the probe, and on a loaded machine a
// Wine process can take many seconds to show its window: the wait ends as soon as it does.
inline bool WaitForSimulator(void) {
    for (int waited = 0; waited < 60000 && SimulatorWindow == nullptr; waited += 50) {
        SimulatorWindow = FindWindowExA(nullptr, nullptr, "FS98MAIN", nullptr);
        if (SimulatorWindow == nullptr) Sleep(50);
    }
    if (SimulatorWindow == nullptr) fprintf(stderr, "no FS98MAIN window\n");
    return SimulatorWindow != nullptr;
}
