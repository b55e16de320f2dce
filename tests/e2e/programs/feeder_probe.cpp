// Feeds the virtual joystick devices as the program's poll timer does, for the Wine tier:
//   feeder_probe BASE SECONDS
// loads BASE.ini, waits up to 10 s for the "FS98MAIN" window, then every 50 ms opens the link
// if needed and runs an acquisition pass (and with it the poll-and-feed cycle) for SECONDS, and
// shuts down as the program does: link, devices (twice, as a normal close does), log.
// The driver library is looked for beside this executable. Exit 0, or 1 without a simulator
// window, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "probe_support.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "simlink/simlink.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: feeder_probe BASE SECONDS\n");
        return 2;
    }
    int seconds = atoi(argv[2]);
    if (seconds < 1 || seconds > 600) return 2;
    LoadProbeConfiguration(argv[1]);
    if (!WaitForSimulator()) return 1;

    // Paced by the real clock, not by counting sleeps, so a slow pass does not stretch the run.
    DWORD start = GetTickCount();
    DWORD next = start;
    while (GetTickCount() - start < (DWORD)seconds * 1000u) {
        OpenLink();
        AcquisitionPass();
        next += 50;
        DWORD now = GetTickCount();
        if ((int32_t)(next - now) > 0) Sleep(next - now);
    }

    CloseLink();
    RelinquishDevices();
    CloseLink();
    RelinquishDevices();
    CloseLogFile();
    return 0;
}
