// Shortcut menus over a small table, the foreground window, the cursor, two system metrics and
// the program's icon resources.
#include "fake_menu.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "fake_faults.h"
#include "fake_journal.h"

namespace {

const DWORD kResourceNameNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

std::map<HMENU, std::vector<fake::MenuItem>> g_menus;
uintptr_t g_nextMenu = 0x3E00;
std::vector<fake::MenuItem> g_lastShown;
int g_menusShown;
bool g_ownerInForeground;
std::string g_choice;
bool g_choiceSet;
void (*g_menuHook)(void);
HWND g_foreground;
POINT g_cursor = {1200, 980};
bool g_dropRight;

// The icon resources of the program (src/shell/quillmere.rc).
const char* const kIconResources[] = {"Quillmere", "QuillmereWarning"};
// The icons loaded and not destroyed, by handle: the resource each was loaded from.
std::map<uintptr_t, std::string> g_icons;
uintptr_t g_nextIcon = 0x1C10;

std::string WithoutAmpersand(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '&') out += c;
    }
    return out;
}

}  // namespace

namespace fake {

void ChooseMenuItem(const char* text) {
    g_choiceSet = text != nullptr;
    g_choice = text != nullptr ? text : "";
}
void SetMenuHook(void (*hook)(void)) { g_menuHook = hook; }
const std::vector<MenuItem>& LastMenuShown() { return g_lastShown; }
int MenusShown() { return g_menusShown; }
bool LastMenuOwnerInForeground() { return g_ownerInForeground; }
int LiveMenus() { return (int)g_menus.size(); }
void SetCursorPoint(int x, int y) { g_cursor = POINT{x, y}; }
void SetMenuDropRight(bool right) { g_dropRight = right; }

std::string IconResourceName(HICON icon) {
    if (icon == nullptr) return "none";
    auto found = g_icons.find((uintptr_t)icon);
    return found == g_icons.end() ? "unknown" : found->second;
}

int LiveIcons() { return (int)g_icons.size(); }

}  // namespace fake

HMENU CreatePopupMenu(void) {
    if (fake::CallFails("CreatePopupMenu")) {
        fake::Record("CreatePopupMenu() = null");
        return nullptr;
    }
    HMENU menu = (HMENU)g_nextMenu++;
    g_menus[menu] = {};
    fake::Record("CreatePopupMenu() = %p", (void*)menu);
    return menu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) {
    auto found = g_menus.find(menu);
    if (found == g_menus.end()) {
        SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
        return FALSE;
    }
    bool separator = (flags & MF_SEPARATOR) != 0;
    found->second.push_back(
        fake::MenuItem{separator || item == nullptr ? "" : item, (UINT)id, (flags & MF_GRAYED) != 0, separator});
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    fake::Record("DestroyMenu(%p)", (void*)menu);
    return g_menus.erase(menu) > 0 ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND window, const RECT*) {
    g_ownerInForeground = window != nullptr && window == g_foreground;
    fake::Record("TrackPopupMenu(%p,0x%X,%d,%d,%p) foreground=%d", (void*)menu, flags, x, y, (void*)window,
                 g_ownerInForeground ? 1 : 0);
    auto found = g_menus.find(menu);
    if (found == g_menus.end() || fake::CallFails("TrackPopupMenu")) return 0;
    g_lastShown = found->second;
    ++g_menusShown;
    std::string choice = g_choice;
    bool chosen = g_choiceSet;
    g_choiceSet = false;
    if (g_menuHook != nullptr) g_menuHook();
    UINT id = 0;
    for (const fake::MenuItem& item : g_lastShown) {
        if (chosen && !item.separator && !item.grayed && WithoutAmpersand(item.text) == choice) id = item.id;
    }
    fake::Record("TrackPopupMenu chose %u", id);
    if (flags & TPM_RETURNCMD) return (BOOL)id;
    if (id != 0 && !(flags & TPM_NONOTIFY)) PostMessageA(window, WM_COMMAND, id, 0);
    return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
    fake::Record("SetForegroundWindow(%p)", (void*)window);
    if (window == nullptr) return FALSE;
    g_foreground = window;
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    *point = g_cursor;
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_MENUDROPALIGNMENT: return g_dropRight ? 1 : 0;
    default: return 0;
    }
}

HRESULT LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon) {
    *icon = nullptr;
    bool byName = ((uintptr_t)name >> 16) != 0;
    std::string narrow;
    for (const WCHAR* c = name; byName && *c != 0; ++c) narrow += (char)*c;
    fake::Record("LoadIconMetric(%p,%s,%s)", (void*)instance, byName ? narrow.c_str() : "#",
                 metric == LIM_SMALL ? "LIM_SMALL" : "LIM_LARGE");
    if (fake::CallFails("LoadIconMetric")) return (HRESULT)0x80070005;  // E_ACCESSDENIED
    for (const char* resource : kIconResources) {
        if (byName && narrow == resource) {
            *icon = (HICON)g_nextIcon++;
            g_icons[(uintptr_t)*icon] = resource;
            return S_OK;
        }
    }
    return (HRESULT)(0x80070000u | kResourceNameNotFound);
}

BOOL DestroyIcon(HICON icon) {
    fake::Record("DestroyIcon(%s)", fake::IconResourceName(icon).c_str());
    if (fake::CallFails("DestroyIcon")) return FALSE;
    if (g_icons.erase((uintptr_t)icon) == 0) {
        SetLastError(1402);  // ERROR_INVALID_CURSOR_HANDLE, which icons share
        return FALSE;
    }
    return TRUE;
}
