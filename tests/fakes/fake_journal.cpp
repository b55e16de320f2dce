#include "fake_journal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/win32.h"

namespace fake {
namespace {
std::vector<std::string> g_calls;
std::mutex g_callsLock;  // the console handler's thread records too
std::string g_tempDir;

void RemoveTempDir() {
    std::error_code ignored;
    if (!g_tempDir.empty()) std::filesystem::remove_all(g_tempDir, ignored);
}
}  // namespace

void Record(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_callsLock);
    g_calls.emplace_back(text);
}

const std::vector<std::string>& Calls() { return g_calls; }

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : g_calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
}

int CountCalls(const std::string& prefix) { return (int)CallsStartingWith(prefix).size(); }

void ClearCalls() { g_calls.clear(); }

std::string TempPath(const std::string& name) {
    if (g_tempDir.empty()) {
        char pattern[] = "/tmp/quillmere-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        g_tempDir = pattern;
        atexit(RemoveTempDir);
    }
    return g_tempDir + "/" + name;
}

}  // namespace fake

// The last-error slot is per thread, as on Windows.
static thread_local DWORD t_lastError;

DWORD GetLastError(void) { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

namespace {
fake::CloseHook g_closeHooks[8];
int g_closeHookCount;
}  // namespace

void fake::AddCloseHook(CloseHook hook) {
    if (g_closeHookCount < (int)(sizeof g_closeHooks / sizeof g_closeHooks[0])) {
        g_closeHooks[g_closeHookCount++] = hook;
    }
}

BOOL CloseHandle(HANDLE object) {
    if (fake::CallFails("CloseHandle")) {
        fake::Record("CloseHandle(%p) failed", object);
        return FALSE;
    }
    for (int i = 0; i < g_closeHookCount; ++i) {
        if (g_closeHooks[i](object)) return TRUE;
    }
    fake::Record("CloseHandle(unknown %p)", object);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
