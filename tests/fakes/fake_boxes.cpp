// MessageBoxA: every box is recorded with its owner, text, caption and type, then its hook runs
// and it is answered IDOK. A box that fails to show is still recorded, and answers 0.
#include "fake_boxes.h"

#include "fake_faults.h"
#include "fake_journal.h"
#include "platform/win32.h"

namespace {
void (*g_boxHook)(void);
}  // namespace

void fake::SetMessageBoxHook(void (*hook)(void)) { g_boxHook = hook; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    fake::Record("MessageBoxA(%p,%s,%s,0x%X)", (void*)owner, text, caption, type);
    if (fake::CallFails("MessageBoxA")) return 0;
    if (g_boxHook != nullptr) g_boxHook();
    return IDOK;
}
