// Mapping configuration: the base name of the program's files, the MappingTable that says for
// each device and control which simulator offset feeds it, and the loader that fills the table
// from the .ini file beside the executable whenever that file has been written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

enum {
    kDeviceCount = 16,     // device numbers run from 1 to 16
    kControlCount = 16,    // control index 0 to 15, in ControlKey order
    kValueTextSize = 128,  // a profile read returns at most 127 characters and a NUL
    kBaseNameSize = MAX_PATH + 4,  // the module path plus room for ".ini"/".log" and the NUL
};

// Control indices, in the order of the keys of a device section.
enum ControlIndex {
    kControlX, kControlY, kControlZ, kControlR, kControlU, kControlV, kControlS, kControlT,
    kControlBtns1, kControlBtns2, kControlBtns3, kControlBtns4,
    kControlPov1, kControlPov2, kControlPov3, kControlPov4,
};

// One configured control source. An all-zero entry is not in use.
struct MappingEntry {
    int32_t firstRangeEnd;   // field 4: one end of the range scaled onto an axis
    int32_t secondRangeEnd;  // field 5: the other end; never equal to the first once accepted
    int32_t initialValue;    // field 3: stands in for the value in a device's first report
    uint16_t sourceOffset;   // field 1: simulator offset; 0 means no read is ever queued
    int8_t size;             // field 2: -4..4; magnitude = bytes read, negative = signed
    uint8_t valueBuffer[4];  // raw bytes read at the offset, least significant first
};

// Indexed directly by device number (1..16; row 0 is never used) and control index.
extern MappingEntry MappingTable[kDeviceCount + 1][kControlCount];
extern uint16_t ConfiguredMask;  // bit d-1: device d has at least one accepted key
extern uint16_t PovSwitchMask;   // bit d-1: device d's hats are 4-way switches
extern int FirstLoadFlag;        // set until the first load that reads the file
// Counts the loads that rebuilt the table, so whatever is worked out from the table once per load
// can tell when to work it out again.
extern uint32_t MappingTableLoads;

extern char BaseName[kBaseNameSize];  // executable path cut at its last '.'
extern int32_t BaseNameLength;        // where ".ini" or ".log" is written
extern char IniPath[kBaseNameSize];   // BaseName + ".ini"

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
// The PollPeriod in milliseconds (ParsePollPeriod of its text); |text| (kValueTextSize bytes)
// receives the text as read.
uint32_t ReadPollPeriodSetting(char* text, int* outOfRange);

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
// The PollPeriod text of the latest load when it held a number outside 10..1000 (so the period
// stayed 50), for the shell to log; empty otherwise.
extern char RejectedPollPeriod[kValueTextSize];

// The PollPeriod value |text| (as the profile read returns it) in milliseconds: a whole decimal
// number from 10 to 1000, blanks around it allowed. Anything else gives 50; |outOfRange| is set
// when |text| was such a number outside 10..1000, cleared otherwise (empty text, letters, ...).
// |notANumber|, when given, is set when |text| holds more than blanks but no whole number
// ("20ms", "fast"), cleared otherwise: the program takes 50 for it without a word, so a tool that
// explains a configuration must be able to say so.
uint32_t ParsePollPeriod(const char* text, int* outOfRange, int* notANumber = nullptr);

// The sixteen key names of a device section, in control-index order.
extern const char* const ControlKeyNames[kControlCount];

enum { kSectionNameSize = 16 };  // "Joystick16" and its NUL, with room to spare
// The name of device |device|'s section: "Joystick" and the number, without a leading zero.
void FormatDeviceSection(char* out, size_t size, int device);

// Why ParseControlValue accepted or skipped a key; tools use it to explain a configuration.
enum ParseOutcome {
    kKeyAccepted = 0,
    kSkippedOffsetZero,  // the offset read as hexadecimal gave 0
    kSkippedNoComma,     // no comma, and this control needs a size (X..T, Btns1)
    kSkippedSizeZero,    // the size field gives 0 in its low 8 bits
};

// What the parse made of a value beyond the entry: what was written before a rule changed it.
// A tool that explains a configuration reads these; the program itself never needs them.
struct ParseNotes {
    uint32_t offsetRead;   // the offset as read, before only its low 16 bits were kept
    int32_t sizeRead;      // the size field as read, before its low 8 bits were taken and clamped
    int32_t fieldsGiven;   // how many fields the value holds, 1 to 5 (the offset is field 1)
    int32_t rangeEndsMoved;  // 1 when the range ends were equal and the second was moved one up
};

// The key a KeyReading reports when it is not one of the sixteen control keys.
enum { kPovSwitchKey = -1 };

// One key as a load read it: the device, the control index (or kPovSwitchKey), the text the
// profile read returned (length 0: missing or empty, and nothing more was done with it), and for
// a control key with text the parse's outcome, its notes and the entry it left in the table.
struct KeyReading {
    int device;
    int control;
    const char* text;
    DWORD length;
    ParseOutcome outcome;
    const ParseNotes* notes;
    const MappingEntry* entry;
};

// Called for every key a load reads, in the order read, when set; null in the program. It lets a
// tool see exactly what the loader saw and decided, without a second reader of the file.
extern void (*WatchKeyReading)(const KeyReading* reading);

// The program's own files, as its tools look for them beside themselves: the program names its
// files after itself (the base name), and ships as Quillmere.exe.
inline constexpr char kProgramIniName[] = "Quillmere.ini";
inline constexpr char kProgramLogName[] = "Quillmere.log";

// The path of |module|'s file (null: the running program's executable) into |out| (|size| bytes),
// cut to |size| - 1 characters; the empty string when the system gives none. Returns its length.
uint32_t ReadProgramPath(HINSTANCE module, char* out, uint32_t size);
// Where the file name in |path| begins: after its last '\\', '/' or ':' (a drive's "C:"); 0 when
// it has none.
size_t FileNameStart(const char* path);
// |name| in the folder of |path| into |out|, cut to fit: the file beside the program at |path|.
// A |path| without a folder gives |name| alone, in the current folder.
void FormatFileBeside(char* out, size_t size, const char* path, const char* name);

// Fills BaseName and BaseNameLength from the module path of |instance|: the path up to its last
// '.', or the empty string when the path has none. Called once, first thing at start-up.
void DeriveBaseName(HINSTANCE instance);

// Rebuilds IniPath, then reloads the MappingTable from it when this is the first load that finds
// the file or when the file's archive attribute says it has been written since the last load.
// A load clears the table first; the two masks only ever gain bits. Silent: logs nothing.
void LoadConfiguration(void);

// The reading half of a load, without the change marker: clears the table and rebuilds it and the
// two masks from IniPath, as a load that found the file written does. The file and its attributes
// are left untouched, so a tool can read the configuration the way the program does without
// keeping the running program from seeing the user's last save.
void ReadMappingFile(void);

// The one rule of every Yes/No key (POVswitch, LogConsole): true when |value| begins with "yes"
// in any case ("Yes", "YES please"); anything else, "Ye" and "true" included, is no. Callers that
// treat a missing or empty value as yes (LogConsole) say so themselves.
bool SaysYes(const char* value);

// Reads hexadecimal digits from |text| until the first other character, modulo 2^32. No prefix,
// no sign; no digits give 0.
uint32_t ParseHex(const char* text);

// Reads a decimal number the way atoi does (leading white space, optional sign, digits), wrapping
// modulo 2^32 instead of overflowing. No digits give 0.
int32_t ParseDecimal(const char* text);

// Parses one control key's value into |entry| (which the caller has zeroed). On acceptance the
// entry holds every field; on a skip it is left all zero and the outcome says why. |notes|, when
// given, is filled with what was written where a rule changed it (as far as the parse got).
ParseOutcome ParseControlValue(const char* text, int controlIndex, MappingEntry* entry,
                               ParseNotes* notes = nullptr);

// A 32-bit reference to entry (device, control)'s value buffer, fit for the request block's
// destination field: the entry's position in the table plus one, so that 0 means "none".
// Inline: the cycle makes one per read and the decoder resolves one per read.
inline uint32_t ValueBufferReference(int device, int control) {
    return (uint32_t)(device * kControlCount + control) + 1u;
}

// The value buffer a reference names, or null when it names no entry of devices 1..16 (row 0
// is not a device; anything past row 16 is not in the table).
inline uint8_t* ValueBufferFromReference(uint32_t reference) {
    uint32_t position = reference - 1u;  // 0 wraps round and fails the test below
    if (position < (uint32_t)kControlCount || position >= (uint32_t)((kDeviceCount + 1) * kControlCount)) {
        return nullptr;
    }
    return MappingTable[position / kControlCount][position % kControlCount].valueBuffer;
}
