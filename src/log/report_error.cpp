// Error reports: the one way a failure reaches the user. The text is logged first, so the log
// holds it even if the user never dismisses the box, and then shown in a warning box.
#include <cstdio>

#include "log/log.h"
#include "log/log_line.h"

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
    FormatErrorText(report, sizeof report, code, text);
    LogLine(report);
    MessageBoxA(BoxOwner, report, "Quillmere Error", MB_ICONWARNING);
    BusyFlag = 0;
}
