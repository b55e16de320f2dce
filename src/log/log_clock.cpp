// The run's clocks: milliseconds since the first time anything read the clock. The log stamps
// read the tick count; the poll-and-feed cycle's spacing reads the performance counter from the
// same origin, because the tick count moves in steps of the system timer (10 to 16 ms on
// Windows) and two poll ticks 10 ms apart could read the same value.
#include <atomic>

#include "log/log.h"

namespace {
// The origin's tick in the low 32 bits and a "taken" mark in bit 32. A tick count of exactly 0
// is a legal first reading, so the mark, not the tick, says whether the origin is fixed. One
// atomic word lets the console handler's thread and the window thread race for the first
// reading without either moving the origin the other already fixed.
constexpr uint64_t kOriginTaken = 1ull << 32;
std::atomic<uint64_t> ClockOrigin{0};
}  // namespace

// Returns the milliseconds since the first call of the run, modulo 2^32. The first call fixes
// the origin and returns 0.
uint32_t ReadClock(void) {
    uint32_t now = GetTickCount();
    uint64_t origin = ClockOrigin.load();
    if ((origin & kOriginTaken) == 0) {
        uint64_t mine = kOriginTaken | now;
        // On failure |origin| receives what the other thread stored, which is what we use.
        if (ClockOrigin.compare_exchange_strong(origin, mine)) origin = mine;
    }
    return now - (uint32_t)origin;
}

namespace {
int FineClockStarted;      // set by the first ReadFineClock
uint32_t FineClockBase;    // ReadClock at that first call
int64_t FineCounterBase;   // the performance counter then
int64_t FineFrequency;     // its counts per second, fixed at boot
}  // namespace

// Fixes the fine clock's origin at the first reading, |count| being the counter's value then.
static void StartFineClock(int64_t count) {
    if (FineClockStarted) return;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    FineFrequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1000;
    FineCounterBase = count;
    FineClockBase = ReadClock();
    FineClockStarted = 1;
}

// The first call takes ReadClock's value, so the first cycle is spaced from the run's start as
// the stamps count it; from then on the counter's own time is added. The counter's frequency is
// fixed at boot and both calls always succeed on the systems the program runs on. The rest of a
// second times a million stays below 2^63 for any counter up to 9 THz, and whole seconds apart,
// no product overflows however long the run.
int64_t ReadFineMicroseconds(void) {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    StartFineClock(count.QuadPart);
    int64_t counts = count.QuadPart - FineCounterBase;
    int64_t microseconds = counts / FineFrequency * 1000000 + counts % FineFrequency * 1000000 / FineFrequency;
    return (int64_t)FineClockBase * 1000 + microseconds;
}

// The same clock in whole milliseconds, the counter's time rounded down as before (the floor of a
// floor is the floor of the whole), wrapping as the stamps do.
uint32_t ReadFineClock(void) { return (uint32_t)(ReadFineMicroseconds() / 1000); }
