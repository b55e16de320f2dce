// Error reports: the one way a failure reaches the user. The text is logged first, so the log
// holds it even if the user never dismisses the box, and then shown in a warning box.
#include <cstdio>

#include "log/log.h"

int32_t BusyFlag;
HWND BoxOwner;

// Logs "Error %d reported: %s" (code non-zero) or "Error: %s" and shows the same text in a
// "Quillmere Error" warning box owned by BoxOwner. The box's modal loop keeps delivering timer
// ticks; BusyFlag, set exactly while this runs, makes them stand still.
void ReportError(int32_t code, const char* text) {
    BusyFlag = 1;
    char report[kReportTextSize];
    if (text == nullptr) text = "";
    // A longer text is cut at the buffer's end; snprintf never writes past it.
    if (code != 0) {
        snprintf(report, sizeof report, "Error %d reported: %s", (int)code, text);
    } else {
        snprintf(report, sizeof report, "Error: %s", text);
    }
    LogLine(report);
    ShowWarningBox(report);
    BusyFlag = 0;
}

void ShowWarningBox(const char* text) {
    MessageBoxA(BoxOwner, text, "Quillmere Error", MB_ICONWARNING);
}
