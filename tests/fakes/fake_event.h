// Events and waits as CreateEventA, SetEvent and WaitForSingleObject document them: an unnamed
// event, manual- or auto-reset; a wait returns WAIT_OBJECT_0 once the event is set (an auto-reset
// event is cleared by the wait it ends) and WAIT_TIMEOUT once its time has passed on the virtual
// clock. The fakes run one thread, so the program's other threads act during a wait through the
// wait hook.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace fake {

// What the process's other threads do while a thread waits |timeout| milliseconds for an event
// that is not set: a test runs the window thread here (PumpFor) to show the two working side by
// side. Null (the default) for threads that do nothing meanwhile.
void SetWaitHook(void (*hook)(uint32_t timeout));

// Called by SetEvent before it sets |event|: for a thread waiting on the event this is the
// moment it may go on, so a test looks there at what was done before it. Null (the default) for
// none.
void SetSetEventHook(void (*hook)(HANDLE event));

// The timeout of each wait so far, in order, and whether each ended with the event set.
struct Wait {
    uint32_t timeout;
    bool signalled;
    uint32_t waited;  // virtual milliseconds the wait took
};
const std::vector<Wait>& Waits();

}  // namespace fake
