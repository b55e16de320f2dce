// The settings beside the devices' sections: [Logging] and [Options], each key read one way only,
// and the Yes/No rule every such key shares.
#pragma once

#include <cstdint>

#include "platform/win32.h"

enum { kValueTextSize = 128 };  // a profile read returns at most 127 characters and a NUL

// The sections of settings beside the devices'. [Logging] holds the log's switch and the console's
// place, which the program writes itself; [Options] holds settings beyond the mapping, each one
// opt-in: without the section, or with a key missing or a value the loader does not take, every
// one of them stays at the value that gives the program's behaviour without it. Both are read at
// every load.
inline constexpr char kLoggingSection[] = "Logging";
inline constexpr char kOptionsSection[] = "Options";

// Every key of the two sections: the one list of what is read there (a tool explaining a file
// names any other key as read by nothing).
enum SettingKey {
    kSettingLogConsole,            // [Logging] missing, empty or beginning with yes: log and console on
    kSettingConsoleWindow,         // [Logging] "left,top,right,bottom": where the console opens
    kSettingConsoleWindowTopMost,  // [Logging] written with ConsoleWindow, never read
    kSettingFollowSimulator,       // [Options] beginning with yes: wait for the simulator; else no
    kSettingPollPeriod,            // [Options] 10..1000 ms; anything else: kDefaultPollPeriod
    kSettingTimingReport,          // [Options] 10..3600 s between timing lines; anything else: none
    kSettingTrayIcon,              // [Options] beginning with yes: an icon in the notification area
    kSettingCount,
};
struct SettingKeyName {
    const char* section;
    const char* name;
};
extern const SettingKeyName SettingKeys[kSettingCount];

// The profile read of |key| that every reader makes: its text into |out| ("" when missing), and
// its length. And the write of one (the console's place).
DWORD ReadSettingText(SettingKey key, char* out, DWORD size);
BOOL WriteSettingText(SettingKey key, const char* text);

// The readers, each the one way its key is read, so a tool that explains a configuration says
// what the program will do.
// 1 when key LogConsole lets the log and the console on: missing, empty, or beginning with yes.
int32_t ReadLogConsoleSetting(void);
// Reads key ConsoleWindow ("left,top,right,bottom") into |rect|, number by number; 1 only when all
// four were there. The console opens at the saved place when, besides, it has an area.
int32_t ReadConsolePlace(RECT* rect);
// 1 when |rect| has an area: right past left and bottom below top. A rectangle without one is no
// place for the console: applied, it shrinks the console to nothing, so it is neither applied
// nor saved.
int32_t PlaceHasArea(const RECT* rect);
// 1 when key FollowSimulator begins with yes; 0 otherwise, missing included.
int ReadFollowSimulatorSetting(void);
// 1 when key TrayIcon begins with yes; 0 otherwise, missing included.
int ReadTrayIconSetting(void);
// The PollPeriod in milliseconds (ParsePollPeriod of its text); |text| (kValueTextSize bytes)
// receives the text as read.
uint32_t ReadPollPeriodSetting(char* text, int* outOfRange);
// The TimingReport period in seconds (ParseTimingReport of its text), 0 for none.
uint32_t ReadTimingReportSetting(void);

enum {
    kDefaultPollPeriod = 50,  // milliseconds: the poll timer's period when no valid one is set
    kMinPollPeriod = 10,
    kMaxPollPeriod = 1000,
    // Below this period the system timer's own tick (about 15.6 ms on Windows unless a program
    // raises its resolution) would decide when a poll comes: the shell raises the resolution.
    kFinePollPeriodBelow = 30,
};
extern int FollowSimulator;   // FollowSimulator says yes: wait for the simulator, never give up
extern uint32_t PollPeriod;   // the poll timer's period in milliseconds, 10..1000
extern int TrayIcon;          // TrayIcon says yes: the program shows an icon in the notification area
// The PollPeriod text of the latest load when it held a number outside 10..1000 (so the period
// stayed 50), for the shell to log; empty otherwise.
extern char RejectedPollPeriod[kValueTextSize];

enum {
    kMinTimingReport = 10,    // seconds: below, the figures of a line would rest on too few gaps
    kMaxTimingReport = 3600,
};
// Seconds between two timing lines as the latest load read them, 10..3600; 0: no timing report.
extern uint32_t TimingReportPeriod;

// The PollPeriod value |text| (as the profile read returns it) in milliseconds: a whole decimal
// number from 10 to 1000, blanks around it allowed. Anything else gives 50; |outOfRange| is set
// when |text| was such a number outside 10..1000, cleared otherwise (empty text, letters, ...).
// |notANumber|, when given, is set when |text| holds more than blanks but no whole number
// ("20ms", "fast"), cleared otherwise: the program takes 50 for it without a word, so a tool that
// explains a configuration must be able to say so.
uint32_t ParsePollPeriod(const char* text, int* outOfRange, int* notANumber = nullptr);

// The TimingReport value |text| in seconds: a whole decimal number from 10 to 3600, blanks around
// it allowed, read by the same rule as PollPeriod. Anything else gives 0, no report: |outOfRange|
// is set for a number outside 10..3600 other than 0, which is the way to write "none";
// |notANumber| as for ParsePollPeriod. The program says nothing of either (the report is opt-in
// and its absence harms nothing); a tool that explains a configuration does.
uint32_t ParseTimingReport(const char* text, int* outOfRange, int* notANumber = nullptr);

// The one rule of every Yes/No key (POVswitch, LogConsole): true when |value| begins with "yes"
// in any case ("Yes", "YES please"); anything else, "Ye" and "true" included, is no. Callers that
// treat a missing or empty value as yes (LogConsole) say so themselves.
bool SaysYes(const char* value);

