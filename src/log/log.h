// Log and console: the log file beside the executable, the console window that mirrors it, the
// clock that stamps every line, and ReportError, the one way an error reaches the user.
#pragma once

#include <cstdint>

#include "platform/win32.h"

enum {
    kLogTextSize = 512,     // one stamped line, or a banner
    kReportTextSize = 260,  // "Error %d reported: %s" and its text
};

// Set while a warning box is up and around a configuration reload; timer ticks do nothing then.
extern int32_t BusyFlag;
// The window that owns every warning box: the program's own window, once it exists.
extern HWND BoxOwner;

// Stamps |text| with the elapsed milliseconds ("% 9d: %s\r\n") and writes it at once to the log
// file and then the console. While no log file is open, the LogConsole key decides (read again at
// every line until it allows logging), and then the file is created, which opens the console.
// Never fails to the caller: lines after CloseLogFile, lines refused by LogConsole and lines that
// find no file are dropped silently. Safe to call from the console handler's thread.
void LogLine(const char* text);

// Formats |text| into |out| (|size| bytes, NUL included) as LogLine would write it now: stamped
// with the clock as read by this call, and cut as LogLine cuts a long text (to |size| bytes or
// kLogTextSize, whichever is less). Returns the line's length; 0 when |size| < 3. Writes nothing
// to the log: the line is for a batch handed to LogBatch.
uint32_t FormatLogLine(char* out, uint32_t size, const char* text);

// Writes a batch of lines formed by FormatLogLine (and whatever bytes close it) in one write to
// the log file and then one to the console, opening the file first as LogLine would. A batch the
// file does not take is dropped whole: none of it reaches the console. Safe beside LogLine on the
// console handler's thread: the lock covers both writes, so no line lands inside a batch.
void LogBatch(const void* bytes, uint32_t length);

// Writes raw bytes (a bare line feed between blocks of change lines, say) to the log file and
// then the console. Nothing reaches the console when the file write fails or no file is open.
void LogWrite(const void* bytes, uint32_t length);

// Milliseconds since the first time the clock was read this run, modulo 2^32, in the steps of
// the system's tick count: what the log's stamps show.
uint32_t ReadClock(void);
// The same clock read to the millisecond whatever the tick count's steps: for spacing events a
// few milliseconds apart. The first call reads ReadClock; later calls add the milliseconds the
// performance counter has run since. Window thread only.
uint32_t ReadFineClock(void);
// The fine clock in microseconds, not wrapped: for spans well under a millisecond (the timing
// report's). Window thread only.
int64_t ReadFineMicroseconds(void);

// Logs "Error %d reported: %s" (or "Error: %s" for code 0), then shows the same text in a
// warning box titled "Quillmere Error" over BoxOwner. BusyFlag is set exactly while the box is up.
void ReportError(int32_t code, const char* text);

// Null in the program. Set, ReportError hands its text ("Error 5 reported: ...") here instead of
// logging it and showing a box: a tool on a console that uses the link tells the user in words.
extern void (*SayErrorInstead)(const char* report);

// The reports ReportError has made this run, and the text of the last ("Error 5 reported: ..."),
// for a glance at the program's state (the tray icon's tip). Window thread only.
extern uint32_t ErrorsReported;
extern char LastErrorText[kReportTextSize];

// Shows |text| in the warning box titled "Quillmere Error" over BoxOwner, and nothing else: no
// log line, no busy flag. ReportError's boxes are shown through it.
void ShowWarningBox(const char* text);

// Closes the console (saving its place in the configuration), then, if a log file is open, writes
// the closing banner and closes the file. The banner's write opens a fresh console that shows it
// (unless OpenNoConsoleAgain came first); a second call closes that console again and writes
// nothing to the file. No line is logged after the first call.
void CloseLogFile(void);

// For an end the system may cut short at any moment once the program has answered it (the
// session's end, the console's close): from now on the log opens no console. Lines still reach
// the log file, and the console that is open now until CloseLogFile closes it; the closing banner
// then goes to the file alone, so nothing is left for a second CloseLogFile to close or save.
void OpenNoConsoleAgain(void);

// Run by the console's control handler, on the thread the system started for it, when the
// console is being closed (its close button, or End Task): ends the program the orderly way and
// returns once that is done, or once a bound well inside the time the system allows has passed.
// The handler holds no lock while it runs. Null (the default) until the program can end itself;
// the handler then only pauses before the system ends the process.
typedef void (*ConsoleCloseAction)(void);
extern ConsoleCloseAction OnConsoleClose;

// The console as a menu that shows or hides it sees it.
enum ConsoleShowing {
    kConsoleAbsent,      // none open: logging is off, or no line has opened one yet
    kConsoleInTerminal,  // a pseudo-console: a terminal's tab, which the terminal shows and hides
    kConsoleShown,       // its window is shown (minimized counts as shown)
    kConsoleHidden,      // hidden by ShowConsoleWindow
};
enum ConsoleShowing ReadConsoleShowing(void);
// Hides the console's window (|show| 0) or shows it again (1). Only the window: the log and the
// console's text go on as before. Does nothing without a console of its own window (absent, or
// in a terminal). A console opened later (the closing banner's) is shown as any new one.
void ShowConsoleWindow(int show);
