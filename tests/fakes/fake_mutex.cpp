// Named mutexes: the object namespace of one session, as far as CreateMutexA documents it.
#include "fake_mutex.h"

#include <cstring>
#include <map>

#include "fake_journal.h"
#include "platform/win32.h"

namespace {

struct Named {
    int handles;  // handles of this process; an object held elsewhere counts one more
    bool denied;  // the holder's security keeps this process out
};

std::map<std::string, Named> g_names;
std::map<HANDLE, std::string> g_handles;
uintptr_t g_nextHandle = 0x4D00;

bool CloseMutexHandle(HANDLE handle) {
    auto found = g_handles.find(handle);
    if (found == g_handles.end()) return false;
    auto named = g_names.find(found->second);
    if (named != g_names.end() && --named->second.handles == 0) g_names.erase(named);
    g_handles.erase(found);
    return true;
}

[[maybe_unused]] const bool g_closeHookAdded = (fake::AddCloseHook(CloseMutexHandle), true);

// The documentation allows a backslash only as the end of the namespace prefix; an object
// directory that is not there is a path not found.
bool ValidName(const char* name) {
    const char* rest = name;
    if (strncmp(name, "Global\\", 7) == 0) rest = name + 7;
    if (strncmp(name, "Local\\", 6) == 0) rest = name + 6;
    return strchr(rest, '\\') == nullptr;
}

}  // namespace

namespace fake {

void HoldMutexElsewhere(const std::string& name, bool denied) { g_names[name] = Named{1, denied}; }

bool MutexExists(const std::string& name) { return g_names.count(name) != 0; }

}  // namespace fake

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    fake::Record("CreateMutexA(%s)", name ? name : "(null)");
    HANDLE handle = (HANDLE)g_nextHandle++;
    if (name == nullptr) {
        SetLastError(ERROR_SUCCESS);
        return handle;  // unnamed: never seen by another create, and closed unseen by the map
    }
    // The documentation states the limit, not the code of a name beyond it.
    if (strlen(name) > MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ValidName(name)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto found = g_names.find(name);
    if (found != g_names.end() && found->second.denied) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    bool existed = found != g_names.end();
    if (existed) {
        ++found->second.handles;
    } else {
        g_names[name] = Named{1, false};
    }
    g_handles[handle] = name;
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
