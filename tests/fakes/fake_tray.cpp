// Shell_NotifyIconA over a list of icons, the taskbar's restart, the icon's clicks, and
// ChangeWindowMessageFilterEx.
#include "fake_tray.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "fake_clock.h"
#include "fake_faults.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_menu.h"
#include "fake_window.h"

namespace {

std::vector<fake::TrayIconRecord> g_icons;
bool g_taskbarAway;
uint32_t g_busyUntil;
bool g_busySet;
bool g_landNextAddLate;

struct Allowed {
    HWND window;
    UINT message;
};
std::vector<Allowed> g_allowed;

const char* MessageName(DWORD message) {
    switch (message) {
    case NIM_ADD: return "NIM_ADD";
    case NIM_MODIFY: return "NIM_MODIFY";
    case NIM_DELETE: return "NIM_DELETE";
    default: return "NIM_?";
    }
}

std::vector<fake::TrayIconRecord>::iterator Find(HWND window, UINT id) {
    for (auto it = g_icons.begin(); it != g_icons.end(); ++it) {
        if (it->window == window && it->id == id) return it;
    }
    return g_icons.end();
}

// The fields |data| carries, as its uFlags name them, into |icon|; false for a tip without its
// NUL inside szTip.
bool TakeFields(const NOTIFYICONDATAA* data, fake::TrayIconRecord* icon) {
    if (data->uFlags & NIF_MESSAGE) icon->callbackMessage = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) icon->icon = fake::IconResourceName(data->hIcon);
    if (data->uFlags & NIF_TIP) {
        if (memchr(data->szTip, '\0', sizeof data->szTip) == nullptr) return false;
        icon->tip = data->szTip;
    }
    return true;
}

}  // namespace

namespace fake {

const TrayIconRecord* FindTrayIcon(HWND window, UINT id) {
    auto it = Find(window, id);
    return it == g_icons.end() ? nullptr : &*it;
}

int TrayIconCount() { return (int)g_icons.size(); }

void SetTaskbarRunning(bool running) { g_taskbarAway = !running; }

void RestartTaskbar() {
    g_icons.clear();
    g_taskbarAway = false;
    Record("taskbar restarted");
    PostAt(Now(), RegisteredMessage("TaskbarCreated"));
}

void SetTrayBusyUntil(uint32_t until) {
    g_busyUntil = until;
    g_busySet = true;
}

void LandNextAddLate() { g_landNextAddLate = true; }

void DropTrayIcon(HWND window, UINT id) {
    auto it = Find(window, id);
    if (it == g_icons.end()) return;
    g_icons.erase(it);
    Record("tray icon dropped");
}

void ClickTrayIcon(HWND window, UINT id, UINT mouseMessage) {
    auto it = Find(window, id);
    if (it == g_icons.end()) return;
    PostMessageA(window, it->callbackMessage, (WPARAM)id, (LPARAM)mouseMessage);
}

bool MessageAllowedFromLowerLevels(HWND window, UINT message) {
    for (const Allowed& a : g_allowed) {
        if (a.window == window && a.message == message) return true;
    }
    return false;
}

}  // namespace fake

// The journal shows each call with what its flags say it carries: m= the callback message,
// i= the icon's resource name, t= the tip.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    std::string fields;
    char part[200];
    if (data->uFlags & NIF_MESSAGE) {
        snprintf(part, sizeof part, ",m=0x%X", data->uCallbackMessage);
        fields += part;
    }
    if (data->uFlags & NIF_ICON) fields += ",i=" + fake::IconResourceName(data->hIcon);
    if (data->uFlags & NIF_TIP) fields += std::string(",t=") + std::string(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    bool ok = false;
    bool timedOut = false;
    if (fake::CallFails("Shell_NotifyIconA")) {
        ok = false;
    } else if (data->cbSize != sizeof(NOTIFYICONDATAA) || g_taskbarAway) {
        ok = false;
    } else if (g_busySet && (int32_t)(fake::Now() - g_busyUntil) < 0) {
        timedOut = true;
    } else {
        auto it = Find(data->hWnd, data->uID);
        fake::TrayIconRecord icon{data->hWnd, data->uID, 0, "none", ""};
        switch (message) {
        case NIM_ADD:
            ok = it == g_icons.end() && TakeFields(data, &icon);
            if (ok) g_icons.push_back(icon);
            break;
        case NIM_MODIFY:
            ok = it != g_icons.end() && TakeFields(data, &*it);
            break;
        case NIM_DELETE:
            ok = it != g_icons.end();
            if (ok) g_icons.erase(it);
            break;
        default:
            break;
        }
        if (message == NIM_ADD && ok && g_landNextAddLate) {
            g_landNextAddLate = false;
            ok = false;
            timedOut = true;
        }
    }
    if (timedOut) SetLastError(ERROR_TIMEOUT);
    fake::Record("Shell_NotifyIconA(%s,%p,%u%s) = %d", MessageName(message), (void*)data->hWnd, data->uID,
                 fields.c_str(), ok ? 1 : 0);
    return ok ? TRUE : FALSE;
}

BOOL ChangeWindowMessageFilterEx(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT) {
    fake::Record("ChangeWindowMessageFilterEx(%p,0x%X,%u)", (void*)window, message, (unsigned)action);
    if (action == MSGFLT_ALLOW) g_allowed.push_back(Allowed{window, message});
    return TRUE;
}
