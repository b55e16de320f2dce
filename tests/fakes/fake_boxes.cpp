// MessageBoxA: every box is recorded with its owner, text, caption and type, then its hook runs
// and it is answered IDOK. A box that fails to show is still recorded, and answers 0.
#include "fake_boxes.h"

#include "fake_faults.h"
#include "fake_journal.h"
#include "platform/win32.h"

namespace {
void (*g_boxHook)(void);
bool g_flashing;        // the taskbar button flashes
bool g_flashedForBox;   // it did while the last box was up
}  // namespace

void fake::SetMessageBoxHook(void (*hook)(void)) { g_boxHook = hook; }
bool fake::TaskbarFlashing() { return g_flashing; }
bool fake::FlashedWhileLastBoxWasUp() { return g_flashedForBox; }

// The documented flags: FLASHW_STOP ends the flashing, FLASHW_TRAY (alone or with the caption, and
// with a timer or a count) starts it. The answer is whether the caption was drawn active before,
// never a failure; a wrong cbSize is recorded as such.
BOOL FlashWindowEx(FLASHWINFO* info) {
    fake::Record("FlashWindowEx(%p,0x%X%s)", (void*)info->hwnd, (unsigned)info->dwFlags,
                 info->cbSize == sizeof(FLASHWINFO) ? "" : ",bad size");
    if (info->cbSize != sizeof(FLASHWINFO)) return FALSE;
    if (info->dwFlags == FLASHW_STOP) {
        g_flashing = false;
    } else if (info->dwFlags & FLASHW_TRAY) {
        g_flashing = true;
    }
    return FALSE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    fake::Record("MessageBoxA(%p,%s,%s,0x%X)", (void*)owner, text, caption, type);
    g_flashedForBox = g_flashing;
    if (fake::CallFails("MessageBoxA")) return 0;
    if (g_boxHook != nullptr) g_boxHook();
    return IDOK;
}
