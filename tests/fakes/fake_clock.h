// The virtual clock: GetTickCount reads it and Sleep advances it, so a test of a 22-second
// retry path takes no real time.
#pragma once

#include <cstdint>

namespace fake {

void SetTickCount(uint32_t now);
void AdvanceClock(uint32_t milliseconds);
uint32_t Now();

// Total milliseconds passed to Sleep, and how many Sleep calls were made.
uint64_t SleptMilliseconds();
int SleepCount();

}  // namespace fake
