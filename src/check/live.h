// quillmere-check --live and --watch: the simulator's own values, read through the program's own
// request path on a link of the checker's own, converted with the program's own conversions, and
// never handed to the driver or written anywhere. --live follows every configured key (what was
// read, what the device would get, the range seen) and ends with a line for each axis whose seen
// range is not the configured one; --watch reads a span of offsets and names the fields in it
// that move, for a user who moves a lever to learn which offset it is.
//
// What is seen, suggested, ranked and formatted lives in functions that take values (live_seen.cpp,
// watch_fields.cpp, live_print.cpp), so the unit tests need no link; live_run.cpp is the loop
// that reads, and live_command.cpp the command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "feeder/driver.h"

enum {
    kWatchMostBytes = 4096,   // the widest span --watch reads
    kWatchDistinctKept = 64,  // distinct values counted per field; more are shown as "64+"
    kWatchFieldsShown = 12,   // candidates a live frame of --watch shows
    // quillmere-check's exit codes beyond the check's 0, 1 and 2 (2 is also a bad command line and
    // a configuration that cannot be read or feeds nothing, as for the check).
    kLiveExitRead = 0,         // values were read
    kLiveExitNoSimulator = 3,  // the run ended without one answered exchange
};

// --- what is seen of one configured key ---

// A raw value as the program reads it for a key: a whole number (axes as the size reads them,
// button groups masked to their size, hats as the hat conversion reads them) or, for a floating
// source, the real number.
struct LiveValue {
    int known;  // 0: nothing read yet
    int real;   // 1: |number| holds it; 0: |whole|
    int64_t whole;
    double number;
};

struct LiveKey {
    int device;        // 1..16
    int control;       // 0..15
    int fourWay;       // the device's hats are 4-way switches (POVswitch)
    MappingEntry entry;  // as the load left it; its value buffer is the latest read
    LiveValue now;
    uint32_t seen;     // values noted (a NaN is noted but takes no part in the range)
    int rangeKnown;    // lowest and highest hold at least one value
    int64_t lowest, highest;
    double realLowest, realHighest;
};

// The raw value of |entry|'s value buffer as the conversions read it for control |control| of a
// device whose hats are 4-way when |fourWay| is set. An entry that reads no byte (size 0) gives an
// unknown value.
LiveValue ReadLiveValue(const MappingEntry* entry, int control, int fourWay);
// Makes |value| the key's latest and widens its seen range by it.
void NoteLiveValue(LiveKey* key, LiveValue value);
// 1 when the key is an axis and its latest value lies outside its configured ends: the axis then
// stands pinned at the nearer end.
int LiesOutsideRange(const LiveKey* key);
// For an axis whose seen range (two different values at least) is not its configured one: the
// configured entry with the seen ends as its ends, in the configured direction (the end that gives
// the axis's top stays first); a single's ends as the shortest text of each single reads. Returns
// 0, leaving |suggested| untouched, otherwise.
int SuggestAxisEntry(const LiveKey* key, MappingEntry* suggested);
// The key line of |entry| for control |control|, "X=0BC0,-2,0,-12000,11800", as the loader reads it
// back to the same offset, size, initial value and ends. Real numbers are written in the fewest
// digits that read back to the same double.
std::string FormatKeyLine(int control, const MappingEntry* entry);
// The suggestion for |key| after |seconds| of watching, "X=...   ; seen -12000 to 11800 in 14.2 s",
// or "" when there is none (SuggestAxisEntry).
std::string FormatSuggestion(const LiveKey* key, double seconds);
// A real number in the fewest significant digits that read back (ParseReal) to the same double,
// or with |single| set to the same single (float).
std::string FormatShortestReal(double value, int single = 0);

// --- what a span of offsets shows: --watch ---

// Reads "FROM-TO", two hexadecimal offsets, TO the first offset past the span (0C00 in 0BC0-0C00).
// Returns 1 with the span; 0 with |why| in words: not two hexadecimal offsets, an empty or a
// reversed span, one past 10000 or wider than kWatchMostBytes.
int ParseWatchSpan(const char* text, uint32_t* from, uint32_t* to, std::string* why);

enum WatchKind { kWatchUnsigned, kWatchSigned, kWatchReal };

// What one span of offsets did over a run: per byte how often it changed, per offset and width
// (1, 2, 4 and 8 bytes) the distinct values and the lowest and highest read each way.
struct WatchWidth {
    uint32_t distinct;  // up to kWatchDistinctKept
    uint64_t lowestUnsigned, highestUnsigned;
    int64_t lowestSigned, highestSigned;
    double lowestReal, highestReal;  // width 4 (single) and 8 (double) only
    int realPlausible;               // every value read as a finite real of a size a simulator gives
};
struct WatchStats {
    uint32_t from, to;
    uint32_t samples;
    std::vector<uint8_t> last;        // the latest bytes of the span
    std::vector<uint32_t> changes;    // per byte: samples that found it changed
    std::vector<uint32_t> changesAlone;  // ... and the byte below it not
    std::vector<WatchWidth> widths;   // per offset, 4 entries: widths 1, 2, 4, 8
    std::vector<uint64_t> values;     // per offset and width, kWatchDistinctKept kept values
};
void BeginWatch(WatchStats* stats, uint32_t from, uint32_t to);
// Notes one reading of the whole span, |bytes| (to - from of them).
void NoteWatchBytes(WatchStats* stats, const uint8_t* bytes);

struct WatchCandidate {
    uint32_t offset;
    int width;       // bytes: 1, 2, 4 or 8
    int kind;        // WatchKind
    uint32_t distinct;  // values taken, kWatchDistinctKept meaning that many or more
    uint32_t changes;   // samples in which the field's most changing byte changed
    int64_t lowest, highest;          // whole fields
    double realLowest, realHighest;   // kWatchReal
    std::string keyLine;  // a ready axis line, "X=0BC0,-2,0,-12000,11800"
};
// The fields the span's changing bytes make, each read the way its values suggest (1, 2 or 4 bytes,
// signed where that spans less; F4 or F8 where every value reads as a plausible real number), most
// distinct values first, then most changes, then lowest offset. Fields side by side that always
// change in the same readings cannot be told apart: they are taken as one.
std::vector<WatchCandidate> RankWatchCandidates(const WatchStats* stats);

// --- the rows, the frames and the end, in words and as JSON (live_print.cpp) ---

// The configured key's name (X .. POV4) for control |control|.
const char* LiveKeyName(int control);
// One row of the live table for |key|, its device's converted report being |report| (null before
// any value was read).
std::string FormatLiveRow(const LiveKey* key, const DeviceReport* report);
// The table's heading line, matched to FormatLiveRow's columns.
std::string FormatLiveHeading(void);
// The candidates as a table (at most |most| of them), heading included; "" for none.
std::string FormatWatchTable(const std::vector<WatchCandidate>& candidates, size_t most);

// --- the run (live_run.cpp) ---

struct LiveRequest {
    int watch;             // 0: --live, 1: --watch
    uint32_t from, to;     // --watch's span
    uint32_t seconds;      // --for; 0: until Ctrl+C or the console's close
    int json;
    uint32_t pollPeriod;   // milliseconds
    std::string shownName; // the configuration as the user named it; "" for none
};

// What the run saw, for the end's report and the JSON.
struct LiveOutcome {
    uint32_t exchanges;   // answered exchanges (a poll of a wide --watch span takes two)
    double seconds;       // the run's length
    int simulatorFound;   // a simulator window was there at some time
    std::vector<LiveKey> keys;            // --live: every configured key that reads
    std::vector<DeviceReport> reports;    // --live: per device (index device), the latest report
    std::vector<std::string> linkErrors;  // the link's reports, in order, repeats left out
    WatchStats watch;                     // --watch
};

// Runs --live or --watch until --for has passed, Ctrl+C or the console closes, with the mapping
// table as the check loaded it (--live). Draws the table on a console, or writes a block a second
// elsewhere, and the end's report (or the JSON) to |out|. Returns the exit code.
int RunLive(const LiveRequest* request, FILE* out);

// The keys of the mapping table that read at least one configured offset, devices ascending.
std::vector<LiveKey> CollectLiveKeys(void);

// The end: suggestions (--live) or candidates (--watch), in words, or everything as JSON.
void PrintLiveEnd(const LiveRequest* request, const LiveOutcome* outcome, FILE* out);
void PrintLiveJson(const LiveRequest* request, const LiveOutcome* outcome, FILE* out);

// The command line of --live and --watch (live_command.cpp): RunCheckCommand hands it every
// command line that names either. Same parameters as RunCheckCommand.
int RunLiveCommand(int argc, char** argv, const char* defaultIni,
                   void (*fullPath)(const char* path, char* out, size_t size), FILE* out);
// 1 when the command line asks for --live or --watch.
int AsksForLive(int argc, char** argv);
