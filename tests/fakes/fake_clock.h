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

// GetTickCount moves only at multiples of |microseconds| of the virtual clock (15625 for
// Windows' default 15.6 ms tick); 1000, the default, moves it every millisecond.
void SetTickCountStep(uint32_t microseconds);

enum : int64_t { kPerformanceFrequency = 10000000 };

// Total milliseconds passed to Sleep, and how many Sleep calls were made.
uint64_t SleptMilliseconds();
int SleepCount();

}  // namespace fake
