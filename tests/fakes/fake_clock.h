// The virtual clock: GetTickCount and QueryPerformanceCounter read it and Sleep advances it, so a
// test of a 22-second retry path takes no real time.
//
// As Windows documents them: the performance counter runs at a frequency fixed at boot (10 MHz
// here) and resolves far below a millisecond; GetTickCount is limited to the resolution of the
// system timer, typically 10 to 16 milliseconds, and moves in steps of it. By default its steps
// are 1 ms, as under Wine; SetTickCountStep gives it Windows' coarse steps.
#pragma once

#include <cstdint>

namespace fake {

void SetTickCount(uint32_t now);
void AdvanceClock(uint32_t milliseconds);
uint32_t Now();

// Advances the clock by |microseconds|: the performance counter sees every one of them, the
// millisecond clocks (Now, GetTickCount) each whole millisecond they add up to. The part below a
// millisecond stays through AdvanceClock; SetTickCount to another millisecond starts that one at
// its beginning, and to the same one keeps it, so a wait for an event due now never runs back.
void AdvanceClockMicroseconds(uint32_t microseconds);

// GetTickCount moves only at multiples of |microseconds| of the virtual clock (15625 for
// Windows' default 15.6 ms tick); 1000, the default, moves it every millisecond.
void SetTickCountStep(uint32_t microseconds);

enum : int64_t { kPerformanceFrequency = 10000000 };

// Total milliseconds passed to Sleep, and how many Sleep calls were made.
uint64_t SleptMilliseconds();
int SleepCount();

}  // namespace fake
