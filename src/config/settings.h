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

// What a key's value is, and so how it is read.
enum SettingKind {
    kSettingYesNo,        // on when the value begins with yes (SaysYes); missing or empty: the default
    kSettingWholeNumber,  // a whole decimal number from low to high (ParseWholeSetting)
    kSettingPlace,        // "left,top,right,bottom", four numbers (ReadConsolePlace)
    kSettingText,         // written by the program, never read
};

// What the checker says of a key: in its summary and JSON ([Options] only), and in its warnings.
// Null or 0 where a kind has nothing of it.
struct SettingWords {
    const char* meant;   // how a misspelling of the key begins ("poll" for PollRate): "did you mean"
    int saidUnset;       // the summary names the key when it is not written ("(PollPeriod not set)");
                         // 0: it says nothing of a key not written, as before the key existed
    const char* on;      // the summary's words: a yes/no key on; a whole number, with %u for it
    const char* off;     // a yes/no key off; a whole number of 0 (null: never 0)
    const char* jsonText;   // the JSON's member for the value as written
    const char* jsonValue;  // ... and for the value as the load took it
    const char* notYes;  // a yes/no key: after "Key=value " when the value looks like yes but is not
    const char* unit;    // a whole number: what it counts ("milliseconds")
    const char* instead; // a whole number: what Quillmere does with a value it does not take, %u for
                         // the default ("polls every %u ms")
    int logsRejected;    // a whole number: the program logs a value out of range at every load
};

// The one list of the settings of [Logging] and [Options], in the order they are read, shown and
// put in force: X(Id, section, kind, variable, low, high, default, words...). Every other place
// that names them (the key table, the variables, the loader, the shell's step that puts them in
// force, the checker's summary, JSON and warnings) is made from it. The section is a token,
// Logging or Options: [Logging] is read by the log as it opens and has no variable (its column
// is "none"); [Options] is read at every load into its variable: bool for a yes/no key,
// uint32_t for a whole number. The words are the checker's (SettingWords); [Logging]'s summary
// is the log's own and names none. The defaults give the program's behaviour without the key.
//   LogConsole: missing, empty or beginning with yes: log and console on.
//   ConsoleWindow: where the console opens; ConsoleWindowTopMost: written with it, never read.
//   FollowSimulator: wait for the simulator, at start and whenever it ends.
//   PollPeriod: the poll timer's period in milliseconds.
//   TimingReport: seconds between timing lines; 0, the default, is how "none" is written.
//   TrayIcon: an icon in the notification area, with a menu.
#define SETTINGS(X)                                                                                        \
    X(LogConsole, Logging, kSettingYesNo, none, 0, 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr,  \
      "turns the log and the console off: only a value beginning with Yes (or none at all) keeps them on") \
    X(ConsoleWindow, Logging, kSettingPlace, none, 0, 0, 0)                                                \
    X(ConsoleWindowTopMost, Logging, kSettingText, none, 0, 0, 0)                                          \
    X(FollowSimulator, Options, kSettingYesNo, FollowSimulator, 0, 1, 0, "follow", 1,                      \
      "follows the simulator", "does not follow the simulator", "followSimulator", "followsSimulator",    \
      "is not yes: Quillmere does not wait for the simulator and ends without it; write "                  \
      "FollowSimulator=Yes to follow it")                                                                  \
    X(PollPeriod, Options, kSettingWholeNumber, PollPeriod, 10, 1000, 50, "poll", 1, "polls every %u ms",  \
      nullptr, "pollPeriod", "pollEveryMs", nullptr, "milliseconds", "polls every %u ms", 1)               \
    X(TimingReport, Options, kSettingWholeNumber, TimingReportPeriod, 10, 3600, 0, "timing", 0,            \
      "a timing line every %u s", "no timing lines", "timingReport", "timingLineEverySeconds", nullptr,    \
      "seconds", "writes no timing report", 0)                                                             \
    X(TrayIcon, Options, kSettingYesNo, TrayIcon, 0, 1, 0, "tray", 0,                                      \
      "an icon in the notification area, with a menu", "no icon in the notification area", "trayIcon",    \
      "trayIconShown", "is not yes: Quillmere shows no icon in the notification area; write TrayIcon=Yes " \
      "for one")

// The keys: kSettingLogConsole, ..., kSettingTrayIcon.
#define SETTING_KEY(id, ...) kSetting##id,
enum SettingKey { SETTINGS(SETTING_KEY) kSettingCount };
#undef SETTING_KEY

// A key's row of the list, as data, in the keys' order.
struct SettingRow {
    const char* section;  // kLoggingSection or kOptionsSection
    const char* name;
    SettingKind kind;
    uint32_t low, high;   // a whole number's range
    uint32_t byDefault;   // the value without the key: a yes/no key's 0 or 1, a whole number
    SettingWords words;
};
#define SETTING_ROW(id, section, kind, variable, low, high, byDefault, ...) \
    {k##section##Section, #id, kind, low, high, byDefault, {__VA_ARGS__}},
inline constexpr SettingRow SettingKeys[kSettingCount] = {SETTINGS(SETTING_ROW)};
#undef SETTING_ROW

// The variables the loader fills at every load, one for each [Options] key: FollowSimulator,
// PollPeriod, TimingReportPeriod, TrayIcon.
#define SETTING_TYPE_kSettingYesNo bool
#define SETTING_TYPE_kSettingWholeNumber uint32_t
#define SETTING_VARIABLE_Logging(kind, variable)
#define SETTING_VARIABLE_Options(kind, variable) extern SETTING_TYPE_##kind variable;
#define SETTING_VARIABLE(id, section, kind, variable, ...) SETTING_VARIABLE_##section(kind, variable)
SETTINGS(SETTING_VARIABLE)
#undef SETTING_VARIABLE

// The value the latest load left for [Options] key |key|, as a number (a yes/no key's 0 or 1); a
// [Logging] key's default.
uint32_t SettingInForce(SettingKey key);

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
// Yes/no key |key|: its default when missing or empty, else whether it begins with yes.
bool ReadYesNoSetting(SettingKey key);
// Whole-number key |key| (ParseWholeSetting of its text); |text| (kValueTextSize bytes) receives
// the text as read.
uint32_t ReadWholeNumberSetting(SettingKey key, char* text, int* outOfRange, int* notANumber);

// PollPeriod's and TimingReport's numbers by name, as the list gives them.
enum {
    kDefaultPollPeriod = (int)SettingKeys[kSettingPollPeriod].byDefault,  // milliseconds
    kMinPollPeriod = (int)SettingKeys[kSettingPollPeriod].low,
    kMaxPollPeriod = (int)SettingKeys[kSettingPollPeriod].high,
    // Below this period the system timer's own tick (about 15.6 ms on Windows unless a program
    // raises its resolution) would decide when a poll comes: the shell raises the resolution.
    kFinePollPeriodBelow = 30,
    // seconds: below the least, the figures of a line would rest on too few gaps
    kMinTimingReport = (int)SettingKeys[kSettingTimingReport].low,
    kMaxTimingReport = (int)SettingKeys[kSettingTimingReport].high,
};
// The PollPeriod text of the latest load when it held a number outside 10..1000 (so the period
// stayed 50), for the shell to log; empty otherwise.
extern char RejectedPollPeriod[kValueTextSize];

// The rule of every whole-number key: a decimal number alone, blanks around it allowed, from the
// key's low to its high; anything else gives the default. A number equal to the default is taken
// although outside the range (TimingReport's 0, the way to write "none"). |outOfRange| is set for
// another number outside the range (a negative one included), |notANumber| for text that holds
// more than blanks but no number alone ("20ms", "fast"); both are always filled. A tool that
// explains a configuration says what the program takes without a word.
uint32_t ParseWholeSetting(SettingKey key, const char* text, int* outOfRange, int* notANumber);

// The one rule of every Yes/No key (POVswitch, LogConsole): true when |value| begins with "yes"
// in any case ("Yes", "YES please"); anything else, "Ye" and "true" included, is no. Callers that
// treat a missing or empty value as yes (LogConsole) say so themselves.
bool SaysYes(const char* value);

