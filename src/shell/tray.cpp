// The icon in the notification area, for [Options] TrayIcon=Yes: it says in its tip what the
// program is doing (feeding, waiting, or what keeps it from feeding), turns to its warning form
// while something is wrong, and opens a menu on a right click (tray_menu.cpp). The taskbar button
// stays: the icon is a second way to the program, not a replacement.
//
// The key is read at every load like the other options: a save that sets it adds the icon, one
// that takes it away removes it, within the second the reload takes. Without it nothing here
// calls the system at all.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_line.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

// The icon resources: the program's own, and its warning form.
const WCHAR kNormalIconName[] = L"Quillmere";
const WCHAR kWarningIconName[] = L"QuillmereWarning";

// What the program knows of its icon in the notification area. A call into the shell can time
// out while the shell is busy (at logon, say) and still be carried out, so a failed add or change
// leaves the icon's presence unknown until a change of it succeeds (it is there) or an add does.
enum IconPresence {
    kIconAbsent,     // never added, removed, or taken by a new taskbar
    kIconUncertain,  // an add or a change failed: there or not
    kIconShown,      // added or changed with success since it was last absent
};

HWND IconWindow;             // the window the icon was added for
IconPresence Presence = kIconAbsent;
UINT TaskbarCreatedMessage;  // registered when an icon was first wanted; 0 before
HICON Icons[2];              // normal, warning; loaded with the first icon, destroyed at the end
int IconsLoaded;

// What the icon shows now, so the notification area is told only of a change.
char TipShown[kTrayTipSize] = "Quillmere: starting";
int WarningShown;
int PollTicksEnded;        // poll ticks that ran to their end: before the first, "starting"
uint32_t ErrorsAtTickEnd;  // ErrorsReported when the last poll tick ended

// Everything the tip's words and form are made from. The words are composed again only when
// one of these changed: most ticks change nothing, and composing is the tick's dearest part.
struct TipFacts {
    uint32_t errorShown;  // ErrorsReported while an error shows (its text is LastErrorText), else 0
    int32_t errorNow;
    int32_t started;
    int32_t driverOff;
    int32_t awaitingSimulator;
    uint16_t busy, held, configured;
};
TipFacts FactsShown;
int FactsKnown;

int SameFacts(const TipFacts* a, const TipFacts* b) {
    return a->errorShown == b->errorShown && a->errorNow == b->errorNow && a->started == b->started &&
           a->driverOff == b->driverOff && a->awaitingSimulator == b->awaitingSimulator && a->busy == b->busy &&
           a->held == b->held && a->configured == b->configured;
}

int CountBits(uint16_t mask) {
    int count = 0;
    for (; mask != 0; mask = (uint16_t)(mask & (mask - 1))) ++count;
    return count;
}

// Writes "Quillmere: " and |text| into |out| (kTrayTipSize bytes), cut where the tip ends but
// never inside a character of the UTF-8 code page the program runs in.
void FormatTip(char* out, const char* text) {
    char full[(int)kTrayTipSize + (int)kReportTextSize + 64];
    size_t length = (size_t)snprintf(full, sizeof full, "Quillmere: %s", text);
    if (length >= sizeof full) length = sizeof full - 1;
    if (length >= kTrayTipSize) {
        // Cut to the tip: full[length] is then the first byte left out, and a continuation byte
        // there means the character it belongs to goes too, from its lead byte on.
        length = kTrayTipSize - 1;
        while (length > 0 && ((unsigned char)full[length] & 0xC0) == 0x80) --length;
    }
    memcpy(out, full, length);
    out[length] = '\0';
}

// The program's state in a few words into |tip|; returns 1 for the warning form. The first that
// holds wins: an error reported in this poll tick (or in a box still up), the driver not enabled,
// a device another program holds, waiting for the simulator, devices not fed, all fed.
int DescribeState(char* tip, const PassOutcome* pass, int awaitingSimulator, int errorNow) {
    char text[kReportTextSize + 64];
    int configured = CountBits(ConfiguredMask);
    int held = CountBits(pass->held);
    if (errorNow) {
        FormatTip(tip, LastErrorText);
        return 1;
    }
    if (PollTicksEnded == 0) {
        FormatTip(tip, "starting");
        return 0;
    }
    if (pass->driverOff) {
        FormatTip(tip, "the vJoy driver is not enabled");
        return 1;
    }
    if (pass->busy != 0) {
        int device = 1;
        while (!((pass->busy >> (device - 1)) & 1u)) ++device;
        FormatDeviceStatusText(text, sizeof text, device, kDeviceBusy, &DeviceStatusWords::tip);
        FormatTip(tip, text);
        return 1;
    }
    if (awaitingSimulator) {
        FormatTip(tip, "waiting for the simulator");
        return 0;
    }
    if (configured == 0) {
        FormatTip(tip, "no vJoy device configured");
        return 1;
    }
    if (held < configured) {
        snprintf(text, sizeof text, "feeding %d of %d vJoy devices", held, configured);
        FormatTip(tip, text);
        return 1;
    }
    snprintf(text, sizeof text, "feeding %d vJoy device%s", held, held == 1 ? "" : "s");
    FormatTip(tip, text);
    return 0;
}

// The icons at the size the notification area shows, which LoadIconMetric picks from the
// resource's images for the display's scaling (16, 20, 24 or 32 pixels); a shared load by size
// would hand back whichever image of the name was cached first. A form that does not load takes
// the other's place.
void LoadTrayIcons(void) {
    if (IconsLoaded) return;
    IconsLoaded = 1;
    HINSTANCE program = GetModuleHandleA(nullptr);
    if (FAILED(LoadIconMetric(program, kNormalIconName, LIM_SMALL, &Icons[0]))) Icons[0] = nullptr;
    if (FAILED(LoadIconMetric(program, kWarningIconName, LIM_SMALL, &Icons[1]))) Icons[1] = nullptr;
    if (Icons[1] == nullptr) Icons[1] = Icons[0];
    if (Icons[0] == nullptr) Icons[0] = Icons[1];
}

void DestroyTrayIcons(void) {
    if (!IconsLoaded) return;
    if (Icons[1] != nullptr && Icons[1] != Icons[0]) DestroyIcon(Icons[1]);
    if (Icons[0] != nullptr) DestroyIcon(Icons[0]);
    Icons[0] = Icons[1] = nullptr;
    IconsLoaded = 0;
}

void FillIconData(NOTIFYICONDATAA* data, UINT flags) {
    memset(data, 0, sizeof *data);
    data->cbSize = sizeof *data;
    data->hWnd = IconWindow;
    data->uID = kTrayIconId;
    data->uFlags = flags;
    data->uCallbackMessage = kTrayCallbackMessage;
    data->hIcon = Icons[WarningShown ? 1 : 0];
    memcpy(data->szTip, TipShown, sizeof data->szTip);
}

// Brings the icon into the notification area with the state of the moment. An icon that may be
// there already (an add that timed out after the shell had carried it out) is changed, which
// succeeds only if it is there: it is then the program's; else it is added. A refusal (no
// taskbar yet, a shell still busy at logon) leaves it to the next reload tick, or to Explorer's
// word that its taskbar is there.
void ShowTrayIcon(HWND window) {
    IconWindow = window;
    if (TaskbarCreatedMessage == 0) {
        // Explorer announces a new taskbar (after it restarted) with this message to every
        // top-level window. It runs at the user's level: a program started as administrator
        // hears no registered message from it unless it lets this one through.
        TaskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
        if (TaskbarCreatedMessage != 0) {
            ChangeWindowMessageFilterEx(window, TaskbarCreatedMessage, MSGFLT_ALLOW, nullptr);
        }
    }
    LoadTrayIcons();
    NOTIFYICONDATAA data;
    FillIconData(&data, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (Presence == kIconUncertain && Shell_NotifyIconA(NIM_MODIFY, &data)) {
        Presence = kIconShown;
        return;
    }
    Presence = Shell_NotifyIconA(NIM_ADD, &data) ? kIconShown : kIconUncertain;
}

void RemoveTrayIcon(void) {
    if (Presence == kIconAbsent) return;
    // An uncertain icon is removed as well: one that is there would outlive the program.
    Presence = kIconAbsent;
    NOTIFYICONDATAA data;
    FillIconData(&data, 0);
    Shell_NotifyIconA(NIM_DELETE, &data);
}

}  // namespace

void ApplyTrayIconSetting(HWND window) {
    if (TrayIcon && Presence != kIconShown) {
        ShowTrayIcon(window);
    } else if (!TrayIcon && Presence != kIconAbsent) {
        RemoveTrayIcon();
    }
}

void TendTrayIcon(int awaitingSimulator, int tickEnded) {
    int errorNow = ErrorsReported != ErrorsAtTickEnd;
    if (tickEnded) {
        ErrorsAtTickEnd = ErrorsReported;
        PollTicksEnded += 1;
    }
    if (!TrayIcon) return;
    // Kept up to date while the icon is wanted, shown or not, so an icon added again (a new
    // taskbar) comes with the state of the moment.
    PassOutcome pass = SummarizeLastPass();
    TipFacts facts;
    facts.errorShown = errorNow ? ErrorsReported : 0;
    facts.errorNow = errorNow;
    facts.started = PollTicksEnded != 0;
    facts.driverOff = pass.driverOff;
    facts.awaitingSimulator = awaitingSimulator;
    facts.busy = pass.busy;
    facts.held = pass.held;
    facts.configured = ConfiguredMask;
    if (FactsKnown && SameFacts(&facts, &FactsShown)) return;
    FactsShown = facts;
    FactsKnown = 1;
    char tip[kTrayTipSize];
    int warning = DescribeState(tip, &pass, awaitingSimulator, errorNow);
    if (warning == WarningShown && strcmp(tip, TipShown) == 0) return;
    WarningShown = warning;
    memcpy(TipShown, tip, sizeof TipShown);
    if (Presence != kIconShown) return;
    NOTIFYICONDATAA data;
    FillIconData(&data, NIF_ICON | NIF_TIP);
    // Refused for an icon that is not there: gone without a new taskbar's word, or a shell that
    // timed out. The next reload tick finds out which, and puts it back if need be.
    if (!Shell_NotifyIconA(NIM_MODIFY, &data)) Presence = kIconUncertain;
}

int HandleTrayMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;  // the icon's id: the program has one icon
    if (message == kTrayCallbackMessage) {
        // Either button's release opens the menu (users expect the left one to); a click queued
        // before the icon went (a save that took the key away) opens nothing.
        UINT mouse = LOWORD(lParam);
        if (Presence != kIconAbsent && (mouse == WM_RBUTTONUP || mouse == WM_CONTEXTMENU || mouse == WM_LBUTTONUP)) {
            OpenTrayMenu(window);
        }
        return 1;
    }
    if (TaskbarCreatedMessage != 0 && message == TaskbarCreatedMessage) {
        // The old taskbar took the icon with it.
        Presence = kIconAbsent;
        if (TrayIcon) ShowTrayIcon(window);
        return 1;
    }
    return 0;
}

void CloseTrayIcon(void) {
    RemoveTrayIcon();
    DestroyTrayIcons();
    CloseTrayMenu();
}
