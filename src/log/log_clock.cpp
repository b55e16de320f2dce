// The run's clock: milliseconds since the first time anything read it. Both the log stamps and
// the poll-and-feed cycle's pacing read it, so they share one origin.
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
