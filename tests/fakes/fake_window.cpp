/*
 * Fakes the Win32 window, timer and message calls for one thread, on the virtual clock from
 * fake_clock.h. RegisterClassA keeps one class, and CreateWindowExA makes windows whose procedure
 * is that class's procedure. GetMessageA takes, in order, messages posted with PostMessageA, a
 * pending quit, then due scheduled actions, scheduled messages and timers. When nothing is due it
 * moves the clock to the next event instead of waiting. PumpFor drains the same sources for a
 * fixed span. Most calls log to the journal and can be made to fail through fake_faults, and all
 * state is file-scope globals shared by the fake:: controls and the API functions.
 */
#include "fake_window.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_console.h"
#include "fake_faults.h"
#include "fake_journal.h"

namespace {

// A running timer, keyed by window and id; due is the absolute tick of its next WM_TIMER.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    uint32_t due;
};

// An entry is a function to run when action is non-null, and a message otherwise; at is an
// absolute tick.
struct Scheduled {
    uint32_t at;
    MSG message;
    void (*action)(void);  // another thread's act instead of a message (fake::RunAt)
};

// Records are never removed: destroying a window clears alive, so handles made from the record
// count stay unique.
struct Window {
    HWND handle;
    WNDPROC procedure;
    bool alive;
};

bool g_simulatorPresent;
// Lets the first appearance keep generation 0, so only a return after an absence gets a new
// handle.
bool g_simulatorEverPresent;
uintptr_t g_simulatorGeneration;  // one more for each simulator window that came after another
int g_raisedResolutions;
void (*g_dispatchHook)(const MSG&);
// g_runLimitSet tells an unset limit apart from a limit at tick 0.
uint32_t g_runLimit = 0;
bool g_runLimitSet;
bool g_quitPosted;
int g_quitCode;

// g_class's name pointers are pointed into g_className and g_menuName, so they outlive the
// caller's struct.
WNDCLASSA g_class;
std::string g_className;
std::string g_menuName;
fake::CreatedWindow g_created;
std::string g_createdClass;
std::string g_createdTitle;

std::vector<Window> g_windows;
std::vector<Timer> g_timers;
std::deque<MSG> g_posted;
std::vector<Scheduled> g_scheduled;

// Generation 0 gives 0x5150 and generation 2 gives 0x5170, so a returning simulator never reuses
// an old handle.
HWND SimulatorHandle() { return (HWND)(uintptr_t)(0x5150 + 0x10 * g_simulatorGeneration); }

// Only live records match, so a destroyed window's handle finds nothing.
Window* FindWindowRecord(HWND handle) {
    for (Window& w : g_windows) {
        if (w.handle == handle && w.alive) return &w;
    }
    return nullptr;
}

// Messages for unknown or destroyed windows, and for the simulator's handle, reach no procedure
// and give 0.
LRESULT Deliver(const MSG& message) {
    Window* w = FindWindowRecord(message.hwnd);
    if (w == nullptr) return 0;
    return w->procedure(message.hwnd, message.message, message.wParam, message.lParam);
}

// A signed difference makes comparisons hold across the 32-bit wrap: Diff(5, 0xFFFFFFFB) is 10, so
// tick 5 counts as later.
int32_t Diff(uint32_t a, uint32_t b) { return (int32_t)(a - b); }

// The earliest of: a scheduled message, a due timer. Returns false when there is none.
bool NextEvent(uint32_t* at) {
    bool any = false;
    for (const Scheduled& s : g_scheduled) {
        // The first entry seeds *at, and later ones replace it only when strictly earlier.
        if (!any || Diff(s.at, *at) < 0) *at = s.at;
        any = true;
    }
    for (const Timer& t : g_timers) {
        if (!any || Diff(t.due, *at) < 0) *at = t.due;
        any = true;
    }
    return any;
}

// Takes the message due at the current time, if any: scheduled messages first, then timers in
// the order they were set.
bool TakeDue(MSG* out) {
    uint32_t now = fake::Now();
    for (size_t i = 0; i < g_scheduled.size(); ++i) {
        if (Diff(g_scheduled[i].at, now) <= 0 && g_scheduled[i].action != nullptr) {
            void (*action)(void) = g_scheduled[i].action;
            // The entry is erased before the action runs, because the action may grow g_scheduled
            // and move the entries.
            g_scheduled.erase(g_scheduled.begin() + (long)i);
            action();  // it may post, schedule or take messages itself: look again from the start
            return TakeDue(out);
        }
        if (Diff(g_scheduled[i].at, now) <= 0) {
            *out = g_scheduled[i].message;
            // Scheduled before the window existed: it goes to the own window, the first one made.
            if (out->hwnd == nullptr && !g_windows.empty()) out->hwnd = g_windows.front().handle;
            g_scheduled.erase(g_scheduled.begin() + (long)i);
            return true;
        }
    }
    for (Timer& t : g_timers) {
        if (Diff(t.due, now) <= 0) {
            *out = MSG{t.window, WM_TIMER, t.id, 0, now, {0, 0}};
            // The next due time counts from now, not from the old due time. With period 100, due
            // 100 and now 350, one WM_TIMER comes and the next is due at 450.
            t.due = now + t.period;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace fake {

void SetDispatchHook(void (*hook)(const MSG& message)) { g_dispatchHook = hook; }
void SetSimulatorWindowPresent(bool present) {
    // Repeated true calls, and the first appearance, leave the generation as it is.
    if (present && !g_simulatorPresent && g_simulatorEverPresent) g_simulatorGeneration += 1;
    g_simulatorPresent = present;
    g_simulatorEverPresent = g_simulatorEverPresent || present;
}
HWND SimulatorWindowHandle() { return SimulatorHandle(); }
int RaisedResolutions() { return g_raisedResolutions; }

void PostAt(uint32_t atTick, UINT message, WPARAM wParam, LPARAM lParam) {
    // The target is the first window at call time; while there is none, TakeDue picks it when the
    // message falls due.
    HWND own = g_windows.empty() ? nullptr : g_windows.front().handle;
    g_scheduled.push_back(Scheduled{atTick, MSG{own, message, wParam, lParam, atTick, {0, 0}}});
}

// The empty MSG has a null hwnd, so DestroyWindow's purge of scheduled messages never drops an
// action.
void RunAt(uint32_t atTick, void (*action)(void)) { g_scheduled.push_back(Scheduled{atTick, MSG{}, action}); }

void SetRunLimit(uint32_t atTick) {
    g_runLimit = atTick;
    g_runLimitSet = true;
}

void PumpFor(uint32_t milliseconds) {
    uint32_t end = Now() + milliseconds;
    for (;;) {
        MSG message;
        // A modal loop pumps the thread's whole queue: what was posted goes first, as in GetMessageA.
        if (!g_posted.empty()) {
            message = g_posted.front();
            g_posted.pop_front();
            Deliver(message);
            continue;
        }
        if (TakeDue(&message)) {
            Deliver(message);
            continue;
        }
        uint32_t at;
        // It stops when nothing is pending or the next event lies past end. Unlike GetMessageA, it
        // ignores a posted quit and the run limit.
        if (!NextEvent(&at) || Diff(at, end) > 0) break;
        SetTickCount(at);
    }
    // The clock ends at end even when the events ran out earlier, so the caller always sees the
    // full span pass.
    SetTickCount(end);
}

const WNDCLASSA& RegisteredClass() { return g_class; }
const CreatedWindow& LastCreatedWindow() { return g_created; }
bool WindowExists(HWND window) { return FindWindowRecord(window) != nullptr; }

const char* WindowClassName(HWND window) {
    // The simulator's handle has a class only while the simulator is present.
    if (window != nullptr && g_simulatorPresent && window == SimulatorHandle()) return "FS98MAIN";
    return FindWindowRecord(window) != nullptr ? g_className.c_str() : nullptr;
}

int LiveWindows() {
    int live = 0;
    for (const Window& w : g_windows) live += w.alive;
    return live;
}

int LiveTimers() { return (int)g_timers.size(); }

}  // namespace fake

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    fake::Record("RegisterClassA(%s)", windowClass->lpszClassName);
    if (fake::CallFails("RegisterClassA")) return 0;
    // The struct is copied before its strings are taken, so the copied pointers can be replaced
    // right after.
    g_class = *windowClass;
    g_className = windowClass->lpszClassName ? windowClass->lpszClassName : "";
    g_menuName = windowClass->lpszMenuName ? windowClass->lpszMenuName : "";
    g_class.lpszClassName = g_className.c_str();
    g_class.lpszMenuName = g_menuName.c_str();
    return 0xC001;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    // Values below 0x10000 are resource ordinals, not strings, so they are logged as "#" and never
    // read.
    fake::Record("LoadIconA(%s)", ((uintptr_t)name >> 16) ? name : "#");
    if (fake::CallFails("LoadIconA")) return nullptr;
    return (HICON)(uintptr_t)0x1C0;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    fake::Record("LoadCursorA(%p,%u)", (void*)instance, (unsigned)(uintptr_t)name);
    if (fake::CallFails("LoadCursorA")) return nullptr;
    return (HCURSOR)(uintptr_t)0xC0;
}

BOOL MessageBeep(UINT type) {
    fake::Record("MessageBeep(0x%X)", type);
    return fake::CallFails("MessageBeep") ? FALSE : TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    fake::Record("CreateWindowExA(%s)", className);
    // The arguments are kept even when the call then fails, so a test can still see what was asked
    // for.
    g_createdClass = className ? className : "";
    g_createdTitle = windowName ? windowName : "";
    g_created = fake::CreatedWindow{exStyle, g_createdClass.c_str(), g_createdTitle.c_str(), style, x, y,
                                    width, height, parent, menu, instance, param};
    if (fake::CallFails("CreateWindowExA")) return nullptr;
    // Only the registered class name, compared case-sensitively, makes a window.
    if (g_createdClass != g_className) return nullptr;
    HWND handle = (HWND)(uintptr_t)(0x1000 + g_windows.size());
    g_windows.push_back(Window{handle, g_class.lpfnWndProc, true});
    // WM_CREATE reaches the procedure before the caller gets the handle, and its result is
    // ignored.
    g_class.lpfnWndProc(handle, WM_CREATE, 0, 0);
    return handle;
}

BOOL ShowWindow(HWND window, int command) {
    fake::Record("ShowWindow(%p,%d)", (void*)window, command);
    if (window == fake::kConsoleWindow) return fake::ShowConsoleWindowCommand(command);
    return FALSE;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC) {
    fake::Record("SetTimer(%u,%u)", (unsigned)id, elapse);
    if (fake::CallFails("SetTimer")) return 0;
    for (Timer& t : g_timers) {
        // Setting an existing window and id pair restarts that timer with the new period instead
        // of adding a second one.
        if (t.window == window && t.id == id) {
            t.period = elapse;
            t.due = fake::Now() + elapse;
            return id;
        }
    }
    g_timers.push_back(Timer{window, id, elapse, fake::Now() + elapse});
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    if (fake::CallFails("KillTimer")) return FALSE;
    for (size_t i = 0; i < g_timers.size(); ++i) {
        if (g_timers[i].window == window && g_timers[i].id == id) {
            g_timers.erase(g_timers.begin() + (long)i);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetMessageA(LPMSG message, HWND, UINT, UINT) {
    if (fake::CallFails("GetMessageA")) {
        fake::Record("GetMessageA() = -1");
        return -1;
    }
    for (;;) {
        if (!g_posted.empty()) {
            *message = g_posted.front();
            g_posted.pop_front();
            // A WM_QUIT posted like any other message also ends the loop with FALSE.
            return message->message == WM_QUIT ? FALSE : TRUE;
        }
        // The quit from PostQuitMessage comes after every posted message but before due timers and
        // scheduled entries.
        if (g_quitPosted) {
            g_quitPosted = false;
            *message = MSG{nullptr, WM_QUIT, (WPARAM)g_quitCode, 0, fake::Now(), {0, 0}};
            return FALSE;
        }
        if (TakeDue(message)) return TRUE;
        if (!g_posted.empty() || g_quitPosted) continue;  // another thread's act posted to the queue
        uint32_t at;
        // The first wait fixes the limit at now plus 600000 ms and keeps it, so later waits cannot
        // keep moving it on.
        uint32_t limit = g_runLimitSet ? g_runLimit : fake::Now() + 600000u;
        if (!g_runLimitSet) g_runLimit = limit, g_runLimitSet = true;
        if (!NextEvent(&at) || Diff(at, limit) > 0) {
            fake::Record("GetMessageA(run limit reached)");
            *message = MSG{nullptr, WM_QUIT, 99, 0, fake::Now(), {0, 0}};
            return FALSE;
        }
        // The clock jumps straight to the next event, so a test runs without real sleeping.
        fake::SetTickCount(at);
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* message) {
    // The hook sees each message before the window procedure does.
    if (g_dispatchHook != nullptr) g_dispatchHook(*message);
    return Deliver(*message);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (fake::CallFails("PostMessageA")) return FALSE;
    g_posted.push_back(MSG{window, message, wParam, lParam, fake::Now(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    fake::Record("PostQuitMessage(%d)", exitCode);
    // This is only a flag, so a second call before GetMessageA replaces the code and still yields
    // one WM_QUIT.
    g_quitPosted = true;
    g_quitCode = exitCode;
}

BOOL DestroyWindow(HWND window) {
    fake::Record("DestroyWindow(%p)", (void*)window);
    if (fake::CallFails("DestroyWindow")) return FALSE;
    Window* w = FindWindowRecord(window);
    if (w == nullptr) return FALSE;
    // Destroying a window ends its timers and drops its pending scheduled messages.
    for (size_t i = g_timers.size(); i-- > 0;) {
        if (g_timers[i].window == window) g_timers.erase(g_timers.begin() + (long)i);
    }
    for (size_t i = g_scheduled.size(); i-- > 0;) {
        if (g_scheduled[i].message.hwnd == window) g_scheduled.erase(g_scheduled.begin() + (long)i);
    }
    // WM_DESTROY's handler may create windows and grow g_windows. The procedure is copied first
    // and the record looked up again afterwards.
    WNDPROC procedure = w->procedure;
    procedure(window, WM_DESTROY, 0, 0);
    w = FindWindowRecord(window);
    if (w != nullptr) w->alive = false;
    return TRUE;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    fake::Record("FindWindowExA(%p,%p,%s,%s)", (void*)parent, (void*)childAfter, className ? className : "(null)",
                 windowName ? windowName : "(null)");
    if (fake::CallFails("FindWindowExA")) return nullptr;
    // The parent, the child to start after and the title are ignored; only the class name decides.
    if (g_simulatorPresent && className != nullptr && strcmp(className, "FS98MAIN") == 0) return SimulatorHandle();
    return nullptr;
}

BOOL IsWindow(HWND window) {
    fake::Record("IsWindow(%p)", (void*)window);
    if (window == nullptr) return FALSE;
    if (g_simulatorPresent && window == SimulatorHandle()) return TRUE;
    return FindWindowRecord(window) != nullptr;
}

MMRESULT timeBeginPeriod(UINT period) {
    fake::Record("timeBeginPeriod(%u)", period);
    // This is a counter, so matched begin and end calls give 0, and an extra end drives it below
    // 0.
    g_raisedResolutions += 1;
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    fake::Record("timeEndPeriod(%u)", period);
    g_raisedResolutions -= 1;
    return TIMERR_NOERROR;
}
