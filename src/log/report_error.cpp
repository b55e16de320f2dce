// Error reports: the one way a failure reaches the user. The text is logged first, so the log
// holds it even if the user never dismisses the box, and then shown in a warning box.
#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "log/log_line.h"
#include "log/timing_report.h"

int32_t BusyFlag;
HWND BoxOwner;
uint32_t ErrorsReported;
char LastErrorText[kReportTextSize];
void (*SayErrorInstead)(const char* report);

// Logs "Error %d reported: %s" (code non-zero) or "Error: %s" and shows the same text in a
// "Quillmere Error" warning box owned by BoxOwner. The box's modal loop keeps delivering timer
// ticks; BusyFlag, set exactly while this runs, makes them stand still.
void ReportError(int32_t code, const char* text) {
    int64_t begun = BeginTimedSpan();
    BusyFlag = 1;
    char report[kReportTextSize];
    if (text == nullptr) text = "";
    // A longer text is cut at the buffer's end; snprintf never writes past it.
    FormatErrorText(report, sizeof report, code, text);
    memcpy(LastErrorText, report, sizeof LastErrorText);
    ErrorsReported += 1;
    if (SayErrorInstead != nullptr) {
        SayErrorInstead(report);
    } else {
        LogLine(report);
        ShowWarningBox(report);
    }
    BusyFlag = 0;
    EndBoxSpan(begun);
}

// The box must be found by a user whose simulator fills the screen, and must not take the keys
// meant for the simulator: a key that dismissed it would hide the very message it carries.
// MB_TOPMOST puts it above every window that is not top-most itself. Nothing asks for the
// foreground (no MB_SETFOREGROUND, no SetForegroundWindow): while another program has the user's
// input Windows keeps a background process's new window out of the foreground, and it flashes the
// taskbar button instead. MB_SYSTEMMODAL is not used either: it would add only the same top-most
// style, and it is meant for errors that concern the whole system. The own window's taskbar
// button flashes until the program comes to the foreground or the box is answered, so a user who
// sees the joysticks stand still finds the reason.
void ShowWarningBox(const char* text) {
    FLASHWINFO flash = {};
    flash.cbSize = sizeof flash;
    flash.hwnd = BoxOwner;
    if (BoxOwner != nullptr) {
        flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
        FlashWindowEx(&flash);
    }
    MessageBoxA(BoxOwner, text, "Quillmere Error", MB_ICONWARNING | MB_TOPMOST);
    if (BoxOwner != nullptr) {
        flash.dwFlags = FLASHW_STOP;
        FlashWindowEx(&flash);
    }
}
