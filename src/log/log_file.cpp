// The log file beside the executable. Every line is stamped and written at once, with no
// buffering, so the file is complete up to its last line whenever the program stops; the same
// bytes are then mirrored to the console.
//
// Two threads write here: the window thread and the thread on which the system delivers console
// control events. One lock covers the shared text buffer, the handles and the two writes, so a
// line is never torn or interleaved with another.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "log/log.h"

namespace {

const char kOpeningBanner[] = "********* \"Quillmere\" Log file opened *********\r\n";
const char kClosingBanner[] = "********* \"Quillmere\" Log file closed *********\r\n";

SRWLOCK LogLock = SRWLOCK_INIT;
HANDLE LogFileHandle;          // null while no log file is open
int LogConsoleCheckPending = 1;  // cleared once the LogConsole key has allowed logging
// Set by CloseLogFile. Shutdown is the end of the run's log: a line arriving later (say a
// log-off event during shutdown) must not re-create the file and truncate what was written.
int LogFileClosed;
char LogText[kLogTextSize];

// Formats a stamped line into LogText and returns its length. A text too long for the buffer is
// cut, and the cut line still ends in CR LF so the next line starts on a line of its own.
int FormatStampedLine(uint32_t elapsed, const char* text) {
    int length = snprintf(LogText, sizeof LogText, "% 9d: %s\r\n", (int)(int32_t)elapsed, text);
    if (length < 0) return 0;
    if (length >= (int)sizeof LogText) {
        length = (int)sizeof LogText - 1;
        LogText[length - 2] = '\r';
        LogText[length - 1] = '\n';
        LogText[length] = '\0';
    }
    return length;
}

// Writes to the log file and, only when that succeeded, to the console. The caller holds LogLock.
void WriteLogBytes(const void* bytes, uint32_t length) {
    DWORD written = 0;
    if (LogFileHandle == nullptr || !WriteFile(LogFileHandle, bytes, length, &written, nullptr)) return;
    MirrorToConsole(bytes, length);
}

// Copies a banner into LogText, the one buffer every written text passes through.
int FormatBanner(const char* banner) {
    int length = snprintf(LogText, sizeof LogText, "%s", banner);
    return length < 0 ? 0 : length;
}

}  // namespace

void LogLine(const char* text) {
    if (text == nullptr) text = "";
    AcquireSRWLockExclusive(&LogLock);
    if (LogFileHandle == nullptr) {
        if (LogFileClosed) {
            ReleaseSRWLockExclusive(&LogLock);
            return;
        }
        if (LogConsoleCheckPending) {
            char value[16];
            if (GetPrivateProfileStringA("Logging", "LogConsole", "", value, sizeof value, IniPath) > 0 &&
                !SaysYes(value)) {
                ReleaseSRWLockExclusive(&LogLock);
                return;
            }
            LogConsoleCheckPending = 0;
        }
        OpenLogFile();
    }
    // The stamp is taken even when the open failed, so the clock's origin stays the first line
    // that logging allowed, whether or not it reached the file.
    int length = FormatStampedLine(ReadClock(), text);
    if (LogFileHandle != nullptr) WriteLogBytes(LogText, (uint32_t)length);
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
    char path[kBaseNameSize];
    int32_t length = BaseNameLength;
    if (length < 0) length = 0;
    if (length > kBaseNameSize - 5) length = kBaseNameSize - 5;
    memcpy(path, BaseName, (size_t)length);
    memcpy(path + length, ".log", 5);

    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LogFileHandle = file == INVALID_HANDLE_VALUE ? nullptr : file;
    if (LogFileHandle == nullptr) return;
    WriteLogBytes(LogText, (uint32_t)FormatBanner(kOpeningBanner));
}

void CloseLogFile(void) {
    AcquireSRWLockExclusive(&LogLock);
    ReopenConsole(1);
    LogFileClosed = 1;
    if (LogFileHandle != nullptr) {
        WriteLogBytes(LogText, (uint32_t)FormatBanner(kClosingBanner));
        CloseHandle(LogFileHandle);
        LogFileHandle = nullptr;
    }
    ReleaseSRWLockExclusive(&LogLock);
}
