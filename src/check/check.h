// quillmere-check: says, for every line of a configuration file, what the program will do with
// it. The values are read through the program's own loader and profile calls, so each verdict is
// what the program does; a scan of the file's lines adds only what those calls cannot tell: on
// which line a key stands, and what the program never reads at all (other sections, other keys,
// a second copy of a key).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"
#include "feeder/capabilities.h"
#include "feeder/driver.h"

enum {
    kCheckNotAControl = -2,    // a row's control when its key is none of a device section's keys
    kCheckLoggingSection = 0,  // a scanned section's device number when it is [Logging]
    kCheckUnreadSection = -1,  // ... when the program never reads it
    kCheckOptionsSection = -3,  // ... when it is [Options]
};

// --- the scan of the file's lines ---

struct ScannedSection {
    int line;          // 1-based
    std::string name;  // between the brackets, trimmed
    int device;        // 1..16, kCheckLoggingSection, kCheckOptionsSection or kCheckUnreadSection
    int first;         // index of the first section of the same name (itself if first)
};

struct ScannedKey {
    int line;
    int section;        // index into the sections; -1 for a line before any section
    std::string name;   // before the '=', trimmed
    std::string value;  // after the '=', trimmed, one pair of quotes taken off
    int hasEquals;
};

struct FileScan {
    std::vector<ScannedSection> sections;
    std::vector<ScannedKey> keys;
    int byteOrderMark;  // set when the file begins with the UTF-8 byte-order mark
    int utf16;          // 1: the file begins with the UTF-16 little-endian byte-order mark and is
                        // read as UTF-16 text, as Windows reads it; 2: the big-endian mark
};

// Reads |path| line by line into |scan|, laying the file out as the system's profile reading
// does: comment lines begin with ';', a line beginning with '[' names a section, any other line
// is a key, its name before the first '=' and its value after it. A file that begins with the
// UTF-16 little-endian byte-order mark is UTF-16 text, read in UTF-8 as the program's profile
// calls hand it over (its manifest makes UTF-8 its code page). Every line is kept whole, however
// many and however long. Returns 0 when the file cannot be opened.
int ScanFile(const char* path, FileScan* scan);

// UTF-16 text (|bytes|, without its byte-order mark; |bigEndian| gives the byte order) in UTF-8,
// as Windows converts it for a program whose code page is UTF-8: a surrogate pair becomes one
// 4-byte sequence, a surrogate without its partner U+FFFD, and an odd last byte is dropped.
std::string ConvertUtf16ToUtf8(const std::string& bytes, bool bigEndian);

// Which key of a device section |name| is, as a profile read matches key names: a control index,
// kControlCount for POVswitch, or -1 for a name no read of a device section asks for.
int DeviceKeySlot(const std::string& name);

// Whether two section or key names are the same as a profile read matches them: ASCII letters
// without regard to case, nothing else folded.
bool SameNameIgnoringCase(const std::string& a, const char* b);

// --- the findings ---

enum Verdict {
    kVerdictUsed,
    kVerdictAdjusted,      // used, with a value the loader changed
    kVerdictReadsNothing,  // accepted, but no byte is read for it
    kVerdictSkipped,       // the loader leaves the control unfed
    kVerdictIgnored,       // nothing reads the line: another key, or a second copy
};

struct KeyRow {
    int line;     // 0 when the scan found no line for a key the profile read returned
    int device;   // 1..16
    int control;  // 0..15, kPovSwitchKey or kCheckNotAControl
    std::string key;
    std::string written;  // the text the program reads (for other keys, as the scan saw it)
    int verdict;
    std::string why;      // what was adjusted, or why skipped, ignored or reading nothing
    std::string means;    // what the control does, in words
    std::string fix;      // how to write it instead; empty when there is nothing to fix
    MappingEntry entry;   // what the load left in the table for a control key
};

struct Warning {
    int line;  // 0 when it is about the file as a whole
    std::string text;
};

// What the driver says of each device the configuration feeds, as the program would find it when
// it takes them.
struct DriverDeviceReport {
    int device;                 // 1..16
    int status;                 // GetVJDStatus's answer (DeviceStatus, or another code of the driver's)
    int32_t ownerPid;           // held by another: its process, 0 when the driver cannot tell
    std::string ownerName;      // that process's program's file name; empty when it cannot be read
    uint32_t ownerError;        // why it cannot
    int fedByProgram;           // that process runs the program that reads the file checked: it is
                                // fed as configured, no finding
    JoystickCapabilities capabilities;  // asked of a device the driver has; known 0 otherwise
    std::vector<std::string> findings;  // the program's line for each key the device cannot take
};

struct DriverReport {
    int asked;              // 0: the driver was not asked; |notAsked| says why
    std::string notAsked;
    int enabled;            // vJoyEnabled said yes; nothing else is asked otherwise
    int versionsKnown;      // the library could compare the versions
    int versionsMatch;      // ... and said they match
    uint16_t libraryVersion, driverVersion;
    std::vector<DriverDeviceReport> devices;  // each device fed, ascending
};

// A setting as the check found it: the value as read, empty when not set, and the value as the
// load took it (a yes/no key's 0 or 1).
struct SettingInEffect {
    std::string text;
    uint32_t value;
};

struct CheckResult {
    std::string path;                   // the file checked, as the profile calls took it
    int readable;                       // 0: the file could not be read; nothing else is set
    std::string problem;                // why it could not
    int sectionLine[kDeviceCount + 1];  // the line of each device's section read; 0: none
    std::vector<KeyRow> rows;           // device ascending, then line order; unplaced rows last
    std::vector<Warning> warnings;      // in line order
    int utf16;                          // as FileScan::utf16

    uint16_t configuredMask;  // as the load left them
    uint16_t povSwitchMask;
    int controlsReading[kDeviceCount + 1];  // per device: entries that read at least one byte
    uint32_t reads;                         // read requests per exchange
    uint32_t requestBytes;                  // the block they take, terminator included

    int loggingLine;             // the line of [Logging]; 0: none
    int logConsoleOn;            // as the log decides
    std::string logConsole;      // the value as read; empty when not set
    int consolePlaceKnown;       // ConsoleWindow holds four numbers with an area: the console opens there
    int consolePlaceWithoutArea; // it holds four numbers without an area: Windows places the console
    int32_t consoleLeft, consoleTop, consoleRight, consoleBottom;
    std::string consoleWindow;

    // [Options], as the load left it. Shown only when the file has the section (or the load found
    // a setting in it), so the report of a file without it says nothing of options.
    int optionsShown;
    int optionsLine;              // the line of [Options]; 0: none
    // Each [Options] key, indexed by SettingKey ([Logging]'s stay empty).
    SettingInEffect options[kSettingCount];
    int timerResolutionRaised;    // the period is short enough for the shell to raise it

    DriverReport driver;  // AskDriver's; not asked until it is called

    int counts[kVerdictIgnored + 1];  // rows of each verdict
    int exitCode;  // 0: all used as written; 1: warnings or keys not used as written; 2: nothing fed
};

// Checks the configuration file at |path| (a path the profile calls can use as it stands: a full
// path on Windows). Runs the program's loader over it without touching the file or its
// attributes, so a running program still sees the user's last save. Resets the mapping table and
// both masks first, as at the start of the program. Returns the exit code also left in |result|,
// which it fills afresh.
int CheckConfiguration(const char* path, CheckResult* result);

// Asks |driver| (null: not asked, for the reason |notAsked|) about every device |result| finds
// fed: its status, its owner, what it has and what of its configuration it cannot take, with the
// program's own words for it; and the two versions. Any of it that keeps the program from feeding a
// device as configured raises an exit code of 0 to 1. A device held by the program that reads the
// file checked (the Quillmere.exe beside Quillmere.ini) is fed by it: it is compared as a free one
// and is no finding. Reads the mapping table as the check left it.
void AskDriver(const DriverTable* driver, const char* notAsked, CheckResult* result);

// The findings as a text for people, and as JSON for other tools. |shownName| is the file as the
// user named it; the output holds nothing else that depends on the machine.
void PrintCheckText(const CheckResult* result, const char* shownName, FILE* out);
void PrintCheckJson(const CheckResult* result, const char* shownName, FILE* out);

// The verdict's word as printed: "used", "adjusted", "reads nothing", "skipped", "ignored".
const char* VerdictName(int verdict);

// The command: quillmere-check [--json] [FILE]. |defaultIni| is the file to check when none is
// named (Quillmere.ini beside the checker) and |fullPath| turns a path the user typed into one the
// profile calls can use (both are platform matters of the caller); |bindDriver| binds the driver's
// library as the program does, null where there is no driver to ask. Returns the exit code.
int RunCheckCommand(int argc, char** argv, const char* defaultIni,
                    void (*fullPath)(const char* path, char* out, size_t size), int (*bindDriver)(DriverTable*),
                    FILE* out);
