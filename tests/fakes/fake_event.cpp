/*
 * Keeps events in a map keyed by handles counted up from a fixed value, and answers
 * WaitForSingleObject on the virtual clock instead of blocking. A wait on an unset event first
 * runs the wait hook, which stands in for the process's other threads, then looks the event up
 * again. An unsignalled wait moves the clock to its timeout. Handles not in the map go to the
 * waitable callbacks other fakes register, in order. CloseHandle reaches events through a close
 * hook added during static initialization, and each event wait is logged for Waits.
 */
#include "fake_event.h"

#include <map>

#include "fake_clock.h"
#include "fake_faults.h"
#include "fake_journal.h"

namespace {

struct Event {
    bool manualReset;
    bool set;
};

std::map<HANDLE, Event> g_events;
uintptr_t g_nextHandle = 0xE700;
void (*g_waitHook)(uint32_t);
void (*g_setEventHook)(HANDLE);
std::vector<fake::Wait> g_waits;
fake::WaitableState g_waitables[4];
int g_waitableCount;

// A wait on an object another fake keeps: WAIT_FAILED when no fake knows it.
DWORD WaitForOtherObject(HANDLE object, DWORD milliseconds) {
    for (int i = 0; i < g_waitableCount; ++i) {
        uint32_t at = UINT32_MAX;
        // The first callback that claims the handle decides the wait; later ones are not asked.
        int state = g_waitables[i](object, &at);
        if (state < 0) continue;
        if (state == 1) return WAIT_OBJECT_0;
        uint32_t start = fake::Now();
        if (milliseconds == 0) return WAIT_TIMEOUT;
        // Unsigned difference: with start 1000, at 1200 and a 500 ms timeout, 200 <= 500, so the
        // clock jumps to 1200 and the wait succeeds.
        bool comes = at != UINT32_MAX && (milliseconds == INFINITE || at - start <= milliseconds);
        if (comes) {
            fake::SetTickCount(at);
            return WAIT_OBJECT_0;
        }
        if (milliseconds == INFINITE) return WAIT_FAILED;  // nothing would ever end this wait
        fake::SetTickCount(start + milliseconds);
        return WAIT_TIMEOUT;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

bool CloseEventHandle(HANDLE handle) { return g_events.erase(handle) > 0; }

// The comma expression registers the close hook once, at static initialization.
[[maybe_unused]] const bool g_closeHookAdded = (fake::AddCloseHook(CloseEventHandle), true);

}  // namespace

namespace fake {
void SetWaitHook(void (*hook)(uint32_t timeout)) { g_waitHook = hook; }
void SetSetEventHook(void (*hook)(HANDLE event)) { g_setEventHook = hook; }
void AddWaitable(WaitableState state) {
    // At most four kinds; further registrations are dropped.
    if (g_waitableCount < (int)(sizeof g_waitables / sizeof g_waitables[0])) g_waitables[g_waitableCount++] = state;
}
const std::vector<Wait>& Waits() { return g_waits; }
}  // namespace fake

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    fake::Record("CreateEventA(%s)", name ? name : "(null)");
    if (fake::CallFails("CreateEventA")) return nullptr;
    // Handles are never reused, so a closed event's handle stays unknown.
    HANDLE handle = (HANDLE)g_nextHandle++;
    g_events[handle] = Event{manualReset != FALSE, initialState != FALSE};
    return handle;
}

BOOL SetEvent(HANDLE event) {
    fake::Record("SetEvent(%p)", event);
    if (g_setEventHook != nullptr) g_setEventHook(event);
    auto found = g_events.find(event);
    if (found == g_events.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    found->second.set = true;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    fake::Record("WaitForSingleObject(%p, %u)", object, (unsigned)milliseconds);
    if (g_events.find(object) == g_events.end()) return WaitForOtherObject(object, milliseconds);
    uint32_t start = fake::Now();
    if (!g_events[object].set && g_waitHook != nullptr) g_waitHook(milliseconds);
    // The hook may have closed it, or run past the timeout; a wait ends at its timeout at latest.
    auto found = g_events.find(object);
    bool signalled = found != g_events.end() && found->second.set;
    // An auto-reset event is cleared by the wait it ends; a manual-reset one stays set.
    if (signalled && !found->second.manualReset) found->second.set = false;
    if (!signalled) {
        // No thread left to set it: a wait without a timeout would never return.
        if (milliseconds == INFINITE) {
            fake::Record("WaitForSingleObject(%p, INFINITE) never returns", object);
            g_waits.push_back(fake::Wait{milliseconds, false, fake::Now() - start});
            return WAIT_FAILED;
        }
        // Signed compare: start 100, timeout 50, hook left clock at 120 → set to 150; at 200 it
        // stays.
        if ((int32_t)(fake::Now() - start) < (int32_t)milliseconds) fake::SetTickCount(start + milliseconds);
    }
    g_waits.push_back(fake::Wait{milliseconds, signalled, fake::Now() - start});
    return signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
