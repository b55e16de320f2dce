// The notification area as Shell_NotifyIconA documents it: icons known by their window and id,
// added once (NIM_ADD), changed (NIM_MODIFY) and removed (NIM_DELETE) only while there, each call
// TRUE or FALSE; the fields a call carries are those its uFlags name. The taskbar can be away (an
// early start with the session) and can restart, which takes every icon with it and announces the
// new taskbar with the registered message "TaskbarCreated" to the top-level windows. The shell
// can also be slow, as at logon: a call into it then times out (FALSE, ERROR_TIMEOUT), having
// done nothing or, for an add that timed out late, having added the icon all the same; and an
// icon can go without a word. Every call is journalled with the fields it carries, and
// Shell_NotifyIconA can be made to fail through the fault table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace fake {

struct TrayIconRecord {
    HWND window;
    UINT id;
    UINT callbackMessage;
    std::string icon;  // the resource name LoadImageA loaded the icon by, or "none"
    std::string tip;
};

// The icon of |window| with |id| in the notification area now, or null.
const TrayIconRecord* FindTrayIcon(HWND window, UINT id);
// Icons in the notification area now, whoever added them.
int TrayIconCount();

// Whether a taskbar runs (default yes): while none does, every call fails.
void SetTaskbarRunning(bool running);
// Explorer ends and starts again: the notification area comes back empty, and the new taskbar
// posts "TaskbarCreated" to the program's window.
void RestartTaskbar();

// The shell is busy until virtual time |until| (a logon, say): every call before then times out
// having changed nothing. The taskbar was there all along, so no TaskbarCreated follows.
void SetTrayBusyUntil(uint32_t until);
// The next NIM_ADD times out after the shell has added the icon: FALSE, and the icon is there.
void LandNextAddLate();
// The icon of |window| with |id| goes from the notification area without a word to its window:
// from now on calls about it fail as for an icon never added.
void DropTrayIcon(HWND window, UINT id);

// The user clicks icon |id| of |window|: the notification area posts the icon's callback message
// to its window, wParam the id and lParam |mouseMessage| (WM_RBUTTONUP for a right click), as it
// does for an icon whose version was never set. Nothing happens when there is no such icon.
void ClickTrayIcon(HWND window, UINT id, UINT mouseMessage);

// ChangeWindowMessageFilterEx's calls: the messages let through to a window from lower levels.
bool MessageAllowedFromLowerLevels(HWND window, UINT message);

}  // namespace fake
