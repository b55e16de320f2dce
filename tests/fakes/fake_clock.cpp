#include "fake_clock.h"

#include <atomic>

#include "fake_journal.h"
#include "platform/win32.h"

namespace {
// Starts well away from 0: a first tick of 0 would look like "not read yet" to the clock's users.
std::atomic<uint32_t> g_now{1000000};
std::atomic<uint64_t> g_slept{0};
std::atomic<int> g_sleeps{0};
std::atomic<uint32_t> g_tickStep{1000};  // microseconds
std::atomic<uint32_t> g_micro{0};        // microseconds past g_now, below 1000
}  // namespace

namespace fake {
// A new millisecond starts at its beginning; the same one keeps what has passed of it.
void SetTickCount(uint32_t now) {
    if (now != g_now) g_micro = 0;
    g_now = now;
}
void AdvanceClock(uint32_t milliseconds) { g_now += milliseconds; }
uint32_t Now() { return g_now; }
uint64_t SleptMilliseconds() { return g_slept; }
int SleepCount() { return g_sleeps; }
void SetTickCountStep(uint32_t microseconds) { g_tickStep = microseconds; }
void AdvanceClockMicroseconds(uint32_t microseconds) {
    uint32_t total = g_micro + microseconds;
    g_now += total / 1000;
    g_micro = total % 1000;
}
}  // namespace fake

DWORD GetTickCount(void) {
    uint64_t micro = (uint64_t)g_now * 1000;
    return (DWORD)(micro / g_tickStep * g_tickStep / 1000);
}

// "On systems that run Windows XP or later, the function will always succeed."
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = (int64_t)g_now * (fake::kPerformanceFrequency / 1000) +
                      (int64_t)g_micro * (fake::kPerformanceFrequency / 1000000);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = fake::kPerformanceFrequency;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    fake::Record("Sleep(%u)", (unsigned)milliseconds);
    g_slept += milliseconds;
    ++g_sleeps;
    g_now += milliseconds;
}
