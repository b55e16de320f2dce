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

// Another kind of object a wait may be on (a child process, say): for |object| of its kind, whether
// it is signalled now, and in |signalledAt| the virtual time it will be of itself (UINT32_MAX for
// never); -1 for an object not of its kind. WaitForSingleObject lets a wait on such an object run
// on the virtual clock until then or its timeout.
typedef int (*WaitableState)(HANDLE object, uint32_t* signalledAt);
void AddWaitable(WaitableState state);

// The timeout of each wait on an event so far, in order, and whether each ended with it set.
struct Wait {
    uint32_t timeout;
    bool signalled;
    uint32_t waited;  // virtual milliseconds the wait took
};
const std::vector<Wait>& Waits();

}  // namespace fake
