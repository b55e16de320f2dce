// What the check run after every unit test (nothing_held.cpp) offers the tests that need it
// within a test, such as the fault sweeps checking each of their runs.
#pragma once

#include <string>

namespace heldcheck {

// Ends the run as the program ends one: its shutdown steps twice, as far as this test program
// links them.
void RunReleasePath();

// What the fakes still hold, e.g. "mapped views: 1; devices acquired: 3", or "" for nothing.
std::string HeldResources();

}  // namespace heldcheck
