// The SRW lock the log takes around every write: a real lock that counts its acquisitions.
#pragma once

namespace fake {

// How many times an SRW lock was taken, and whether one is held right now.
int LockAcquisitions();
bool LockHeld();

}  // namespace fake
