// Shortcut menus, the foreground, the cursor, system metrics and icon resources, as their
// documentation describes them:
//  - CreatePopupMenu makes an empty menu, AppendMenuA adds items (a string, or MF_SEPARATOR),
//    DestroyMenu frees it; a menu not destroyed stays held.
//  - TrackPopupMenu shows the menu until the user chooses or dismisses it. With TPM_RETURNCMD it
//    returns the chosen item's id, 0 when dismissed; without it, it returns nonzero and, unless
//    TPM_NONOTIFY, posts WM_COMMAND with the id to the owner. A grayed item cannot be chosen.
//    What the user does is scripted (ChooseMenuItem); the menu is kept for the test to look at.
//  - SetForegroundWindow makes a window the foreground one.
//  - GetSystemMetrics answers the small icon's size (16 x 16) and the menu drop alignment.
//  - LoadIconMetric loads the program's icon resources by name (those of src/shell/quillmere.rc)
//    at the small or large icon's size, a new icon each call that DestroyIcon must free; any other
//    name fails with HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND).
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace fake {

struct MenuItem {
    std::string text;  // as appended, "&" included; empty for a separator
    UINT id;
    bool grayed;
    bool separator;
};

// The user's act on the next menu shown: choose the item whose text, its "&" left out, is |text|
// (nullptr or an item not on the menu: dismiss it). Taken by that menu; the one after is dismissed
// unless chosen for again.
void ChooseMenuItem(const char* text);
// Runs while the next menu is up, before the user's act: a test delivers what the menu's modal
// loop delivers (fake::PumpFor), say. Null for none.
void SetMenuHook(void (*hook)(void));

// The items of the menu TrackPopupMenu showed last, and how many menus it has shown.
const std::vector<MenuItem>& LastMenuShown();
int MenusShown();
// Whether the menu's owner was the foreground window when TrackPopupMenu was called, last time.
bool LastMenuOwnerInForeground();
// Menus made and not destroyed.
int LiveMenus();

// Where GetCursorPos says the cursor is (default 1200, 980), and what SM_MENUDROPALIGNMENT says
// (default 0: menus drop to the right of where they are opened).
void SetCursorPoint(int x, int y);
void SetMenuDropRight(bool right);

// The resource name behind an icon handle LoadIconMetric gave ("QuillmereWarning"), "none" for
// a null handle, "unknown" for any other (a destroyed one among them).
std::string IconResourceName(HICON icon);
// Icons LoadIconMetric gave that are not destroyed yet.
int LiveIcons();

}  // namespace fake
