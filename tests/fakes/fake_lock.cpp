// AcquireSRWLockExclusive and ReleaseSRWLockExclusive: a spin on the lock's word, since the
// console handler's thread and the window thread really contend for the log's lock in tests.
#include "fake_lock.h"

#include <atomic>
#include <thread>

#include "platform/win32.h"

namespace {
std::atomic<int> g_lockAcquisitions;
std::atomic<int> g_locksHeld;
}  // namespace

namespace fake {
int LockAcquisitions() { return g_lockAcquisitions; }
bool LockHeld() { return g_locksHeld > 0; }
}  // namespace fake

void AcquireSRWLockExclusive(PSRWLOCK lock) {
    std::atomic_ref<void*> word(lock->Ptr);
    for (;;) {
        void* expected = nullptr;
        if (word.compare_exchange_weak(expected, (void*)1)) break;
        std::this_thread::yield();
    }
    ++g_lockAcquisitions;
    ++g_locksHeld;
}

void ReleaseSRWLockExclusive(PSRWLOCK lock) {
    --g_locksHeld;
    std::atomic_ref<void*>(lock->Ptr).store(nullptr);
}
