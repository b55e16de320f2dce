// The log file beside the executable. Every line is stamped when it is formed and written with no
// buffering beyond its batch (a report's change lines travel together), so the file is complete
// up to its last line or batch whenever the program stops; the same bytes are then mirrored to
// the console in one write of their own. A console write is a round trip to the console host that
// costs about as much for seventeen lines as for one, so a line apiece would make the console,
// not the work, set the pace of the feed.
//
// Two threads write here: the window thread and the thread on which the system delivers console
// control events. One lock covers the shared text buffer, the handles and the two writes, so a
// line or a batch is never torn or interleaved with another.
#include <cstdio>
#include <cstring>

#include "config/paths.h"
#include "config/settings.h"
#include "log/log.h"
#include "log/log_internal.h"
#include "log/log_line.h"

namespace {

SRWLOCK LogLock = SRWLOCK_INIT;
HANDLE LogFileHandle;          // null while no log file is open
int LogConsoleCheckPending = 1;  // cleared once the LogConsole key has allowed logging
// Set by CloseLogFile. Shutdown is the end of the run's log: a line arriving later (say a
// log-off event during shutdown) must not re-create the file and truncate what was written.
int LogFileClosed;
char LogText[kLogTextSize];

// Formats a stamped line into |out| (|size| bytes) and returns its length. A text too long for the
// buffer is cut, and the cut line still ends in CR LF so the next line starts on a line of its own.
int FormatStampedLine(char* out, uint32_t size, uint32_t elapsed, const char* text) {
    if (size < 3) return 0;  // no room for even the cut line's CR LF
    int length = FormatStampedText(out, size, (int32_t)elapsed, text);
    if (length < 0) return 0;
    if (length >= (int)size) {
        length = (int)size - 1;
        out[length - 2] = '\r';
        out[length - 1] = '\n';
        out[length] = '\0';
    }
    return length;
}

// Writes to the log file and, only when that succeeded, to the console. The caller holds LogLock.
void WriteLogBytes(const void* bytes, uint32_t length) {
    DWORD written = 0;
    if (LogFileHandle == nullptr || !WriteFile(LogFileHandle, bytes, length, &written, nullptr)) return;
    MirrorToConsole(bytes, length);
}

// Writes a banner into LogText, the one buffer every written text passes through.
int FormatBanner(int opening) {
    int length = FormatBannerLine(LogText, sizeof LogText, opening);
    return length < 0 ? 0 : length;
}

// Makes sure a log file is open, as the first text of a run (or the first after LogConsole allows
// logging) finds it: reads the LogConsole key while it has not yet allowed logging, then creates
// the file. Returns 0 when the text is to be dropped unstamped (after the final close, or while
// LogConsole says no); 1 otherwise, even when the file could not be created. The caller holds
// LogLock.
int PrepareLogFile(void) {
    if (LogFileHandle != nullptr) return 1;
    if (LogFileClosed) return 0;
    if (LogConsoleCheckPending) {
        if (!ReadLogConsoleSetting()) return 0;
        LogConsoleCheckPending = 0;
    }
    OpenLogFile();
    return 1;
}

}  // namespace

void LogLine(const char* text) {
    if (text == nullptr) text = "";
    AcquireSRWLockExclusive(&LogLock);
    if (PrepareLogFile()) {
        // The stamp is taken even when the open failed, so the clock's origin stays the first
        // line that logging allowed, whether or not it reached the file.
        int length = FormatStampedLine(LogText, sizeof LogText, ReadClock(), text);
        if (LogFileHandle != nullptr) WriteLogBytes(LogText, (uint32_t)length);
    }
    ReleaseSRWLockExclusive(&LogLock);
}

uint32_t FormatLogLine(char* out, uint32_t size, const char* text) {
    if (text == nullptr) text = "";
    // LogLine's own limit, so a line cut in a batch is cut exactly where LogLine would cut it.
    if (size > kLogTextSize) size = kLogTextSize;
    return (uint32_t)FormatStampedLine(out, size, ReadClock(), text);
}

void LogBatch(const void* bytes, uint32_t length) {
    AcquireSRWLockExclusive(&LogLock);
    if (PrepareLogFile()) WriteLogBytes(bytes, length);
    ReleaseSRWLockExclusive(&LogLock);
}

void LogWrite(const void* bytes, uint32_t length) {
    AcquireSRWLockExclusive(&LogLock);
    WriteLogBytes(bytes, length);
    ReleaseSRWLockExclusive(&LogLock);
}

// The path is built in a buffer of its own: the base name stays untouched, so a configuration
// reload reading it on the other thread never sees it half rewritten.
void OpenLogFile(void) {
    char path[kPathSize];
    if (!FormatProgramFile(path, kLogEnding)) return;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LogFileHandle = file == INVALID_HANDLE_VALUE ? nullptr : file;
    if (LogFileHandle == nullptr) return;
    WriteLogBytes(LogText, (uint32_t)FormatBanner(1));
}

void CloseLogFile(void) {
    AcquireSRWLockExclusive(&LogLock);
    ReopenConsole(1);
    LogFileClosed = 1;
    if (LogFileHandle != nullptr) {
        WriteLogBytes(LogText, (uint32_t)FormatBanner(0));
        CloseHandle(LogFileHandle);
        LogFileHandle = nullptr;
    }
    ReleaseSRWLockExclusive(&LogLock);
}

void OpenNoConsoleAgain(void) {
    AcquireSRWLockExclusive(&LogLock);
    BarConsole();
    ReleaseSRWLockExclusive(&LogLock);
}

enum ConsoleShowing ReadConsoleShowing(void) {
    AcquireSRWLockExclusive(&LogLock);
    enum ConsoleShowing showing = ReadConsoleShowingLocked();
    ReleaseSRWLockExclusive(&LogLock);
    return showing;
}

void ShowConsoleWindow(int show) {
    AcquireSRWLockExclusive(&LogLock);
    ShowConsoleLocked(show);
    ReleaseSRWLockExclusive(&LogLock);
}
