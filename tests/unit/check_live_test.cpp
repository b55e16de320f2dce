// quillmere-check --live and --watch: what a run sees and suggests, from values alone (raw values by
// size and sign, reals, the range over a run, a reversed axis, the mark of a value past its ends,
// suggested lines the loader reads back to the same entry, candidates ranked), then whole runs
// against the fake simulator (its own link name, rows and suggestions, candidates, no simulator),
// and the command line's refusals with their exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/live.h"
#include "fake_clock.h"
#include "fake_console.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_window.h"
#include "simlink/simlink.h"

namespace {

// Parses a key's value text for one control through the loader, expecting acceptance. On refusal
// the failure names the text, and the zeroed entry is still returned, so later checks fail visibly
// instead of reading garbage.
MappingEntry Entry(const char* text, int control) {
    MappingEntry entry = {};
    EXPECT_EQ(ParseControlValue(text, control, &entry), kKeyAccepted) << text;
    return entry;
}

// Wraps a parsed entry in a LiveKey on device 1. Control defaults to X and fourWay to 0, so most
// run cases are X axes. Every other LiveKey field starts zeroed by the initializer until
// NoteLiveValue fills it.
LiveKey Key(const char* text, int control = kControlX, int fourWay = 0) {
    LiveKey key = {};
    key.device = 1;
    key.control = control;
    key.fourWay = fourWay;
    key.entry = Entry(text, control);
    return key;
}

// Zeroes the whole value buffer first, then copies the listed bytes from its start. Bytes past the
// list therefore read as 0, e.g. {0x80} under size -2 reads 0x0080. Callers keep the list within
// the buffer.
void Fill(MappingEntry* entry, std::initializer_list<uint8_t> bytes) {
    memset(entry->valueBuffer, 0, sizeof entry->valueBuffer);
    size_t i = 0;
    for (uint8_t b : bytes) entry->valueBuffer[i++] = b;
}

// Both helpers build a known LiveValue positionally as known, real, whole, number, the fields
// ReadLiveValue's results are checked by. The second field chooses integer (0) or real (1), and
// the unused member stays 0.
void NoteWhole(LiveKey* key, int64_t v) { NoteLiveValue(key, LiveValue{1, 0, v, 0.0}); }
void NoteReal(LiveKey* key, double v) { NoteLiveValue(key, LiveValue{1, 1, 0, v}); }

// Prints every field a parsed and a suggested entry are compared on into one string, so one
// EXPECT_EQ shows all differing fields together. %.17g gives enough significant digits that two
// different doubles never print alike.
std::string Describe(const MappingEntry& e) {
    char text[200];
    snprintf(text, sizeof text, "offset %04X size %d floating %d initial %d ends %d %d reals %.17g %.17g %.17g",
             (unsigned)e.sourceOffset, (int)e.size, (int)e.floating, (int)e.initialValue, (int)e.firstRangeEnd,
             (int)e.secondRangeEnd, e.realInitial, e.realFirstEnd, e.realSecondEnd);
    return text;
}

// --- raw values as the conversions read them ---

struct RawCase {
    // The key value as configured; its size part decides how many bytes are read and whether they
    // are sign extended.
    const char* value;
    int control;
    int fourWay;
    // Little-endian bytes placed at the start of the value buffer by Fill.
    std::initializer_list<uint8_t> bytes;
    int64_t expected;
};

// Little-endian worked numbers: FF FF is 65535 unsigned and -1 signed. 00 80 is 0x8000, so -32768
// signed. 28 23 is 0x2328, which is 9000 on a continuous hat. For buttons, 05 00 00 80 stays
// positive 0x80000005 because it is masked, not extended.
const RawCase kRawCases[] = {
    {"0BC0,2", kControlX, 0, {0xFF, 0xFF, 0x12}, 65535},          // unsigned 16-bit: the third byte unread
    {"0BC0,-2", kControlX, 0, {0xFF, 0xFF, 0x12}, -1},            // signed 16-bit
    {"0BC0,-2", kControlX, 0, {0x00, 0x80}, -32768},              // the bottom of signed 16-bit
    {"0BC0,-2", kControlX, 0, {0xFF, 0x7F}, 32767},               // its top
    {"0BC0,1", kControlY, 0, {0x80}, 128},                         // unsigned byte
    {"0BC0,-1", kControlY, 0, {0x80}, -128},                       // signed byte
    {"0BC0,3", kControlZ, 0, {0xFF, 0xFF, 0xFF, 0x01}, 16777215},  // three bytes, unsigned
    {"0BC0,-3", kControlZ, 0, {0xFF, 0xFF, 0xFF, 0x01}, -1},       // three bytes, signed
    {"0BC0,4", kControlR, 0, {0xFF, 0xFF, 0xFF, 0xFF}, -1},        // size 4 reads the signed word, as -4
    {"0BC0,-4", kControlR, 0, {0x00, 0x00, 0x00, 0x80}, -2147483648LL},
    {"3300,2", kControlBtns1, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF},  // buttons: masked to the size
    {"3300,-2", kControlBtns2, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF},  // never sign extended
    {"3300,4", kControlBtns1, 0, {0x05, 0x00, 0x00, 0x80}, 0x80000005LL},
    {"0BEC,1", kControlPov1, 1, {0x03, 0x07}, 3},                  // a 4-way hat: its first byte
    {"0BEC,4", kControlPov2, 0, {0x28, 0x23, 0x00, 0x00}, 9000},    // continuous: hundredths
    {"0BEC,4", kControlPov2, 0, {0xFF, 0xFF, 0xFF, 0xFF}, -1},      // negative: centred
};

// Every case must come back known and whole, not real. Only the integer is compared, with the
// value and control named on failure.
TEST(LiveValues, RawValuesAsTheSizeReadsThem) {
    for (const RawCase& c : kRawCases) {
        LiveKey key = Key(c.value, c.control, c.fourWay);
        Fill(&key.entry, c.bytes);
        LiveValue v = ReadLiveValue(&key.entry, c.control, c.fourWay);
        EXPECT_TRUE(v.known && !v.real) << c.value;
        EXPECT_EQ(v.whole, c.expected) << c.value << " control " << c.control;
    }
}

// An offset with no size part gives nothing to read. The value is unknown even though the buffer
// holds FF.
TEST(LiveValues, ABareOffsetReadsNothing) {
    LiveKey key = Key("3304", kControlBtns2);
    Fill(&key.entry, {0xFF});
    EXPECT_FALSE(ReadLiveValue(&key.entry, kControlBtns2, 0).known);
}

// F4 and F8 read the buffer as a single and a double. Exact equality holds because -0.375 is exact
// in both widths and the double is copied bit for bit.
TEST(LiveValues, SinglesAndDoubles) {
    LiveKey single = Key("0BD8,F4,0,-1,1");
    float f = -0.375f;
    memcpy(single.entry.valueBuffer, &f, sizeof f);
    LiveValue v = ReadLiveValue(&single.entry, kControlX, 0);
    EXPECT_TRUE(v.known && v.real);
    EXPECT_EQ(v.number, -0.375);
    LiveKey dbl = Key("0BD0,F8,0,-1,1");
    double d = 0.1;
    memcpy(dbl.entry.valueBuffer, &d, sizeof d);
    v = ReadLiveValue(&dbl.entry, kControlX, 0);
    EXPECT_TRUE(v.known && v.real);
    EXPECT_EQ(v.number, 0.1);
}

// --- the range over a run, the mark, the suggestion ---

struct RunCase {
    const char* name;
    const char* value;                  // the key as configured
    std::vector<double> values;         // read over the run, in order
    int64_t lowest, highest;            // (integer sources) the range seen
    const char* suggestion;             // the whole suggested line; "" for none
    // Only the last noted value counts here, so a run that passed an end and came back inside is
    // 0.
    int outsideAtEnd;                   // the last value lies past the configured ends
};

// Worked example from the third case: configured 0..1000, seen 0..40000, and the last value 2000
// lies past 1000, so it is marked. The suggestion keeps initial 100 and writes the seen ends. A
// run that swept exactly the configured ends, or never moved, gets no suggestion. Reaching -100
// exactly on a -100 end is not marked.
const RunCase kRunCases[] = {
    {"signed, narrower than configured", "0BC0,-2,0,-16384,16383", {0, -12000, 500, 11800, 3},
     -12000, 11800, "X=0BC0,-2,0,-12000,11800   ; seen -12000 to 11800 in 14.2 s", 0},
    {"reversed axis keeps its direction", "0BC0,-2,0,16383,-16384", {0, -12000, 11800},
     -12000, 11800, "X=0BC0,-2,0,11800,-12000   ; seen -12000 to 11800 in 14.2 s", 0},
    {"unsigned, wider than configured, last past the top", "0BC0,2,100,0,1000", {0, 40000, 2000},
     0, 40000, "X=0BC0,2,100,0,40000   ; seen 0 to 40000 in 14.2 s", 1},
    {"swept exactly the configured range", "0BC0,-2,0,-16384,16383", {-16384, 0, 16383}, -16384, 16383, "", 0},
    {"never moved", "0BC0,-2,0,-16384,16383", {42, 42, 42}, 42, 42, "", 0},
    {"below the bottom end", "0BC0,-2,0,-100,100", {0, -150}, -150, 0, "X=0BC0,-2,0,-150,0   ; seen -150 to 0 in 14.2 s", 1},
    {"at an end is not past it", "0BC0,-2,0,-100,100", {0, -100}, -100, 0, "X=0BC0,-2,0,-100,0   ; seen -100 to 0 in 14.2 s", 0},
};

// The run values are held as doubles but are all integers, so the cast to int64 loses nothing.
// seen counts every note, repeats included, e.g. 3 for the three 42s.
TEST(LiveValues, RangeMarkAndSuggestionOverARun) {
    for (const RunCase& c : kRunCases) {
        LiveKey key = Key(c.value);
        for (double v : c.values) NoteWhole(&key, (int64_t)v);
        EXPECT_EQ(key.seen, c.values.size()) << c.name;
        EXPECT_EQ(key.lowest, c.lowest) << c.name;
        EXPECT_EQ(key.highest, c.highest) << c.name;
        EXPECT_EQ(FormatSuggestion(&key, 14.2), c.suggestion) << c.name;
        EXPECT_EQ(LiesOutsideRange(&key), c.outsideAtEnd) << c.name;
    }
}

// A buttons field swept 0 to 255 gets neither a mark nor a suggestion, and neither does a hat
// moved from 100 to 9000. Only their suggestion is checked for the hat.
TEST(LiveValues, OnlyAxesAreMarkedOrSuggested) {
    LiveKey buttons = Key("3300,1", kControlBtns1);
    NoteWhole(&buttons, 0);
    NoteWhole(&buttons, 255);
    EXPECT_EQ(LiesOutsideRange(&buttons), 0);
    EXPECT_EQ(FormatSuggestion(&buttons, 1.0), "");
    LiveKey hat = Key("0BEC,2", kControlPov1);
    NoteWhole(&hat, 100);
    NoteWhole(&hat, 9000);
    EXPECT_EQ(FormatSuggestion(&hat, 1.0), "");
}

// Like RunCase for F4 and F8 sources, with the range checked only through the suggestion text.
struct RealCase {
    const char* name;
    const char* value;
    std::vector<double> values;
    const char* suggestion;
    int outsideAtEnd;
};

const RealCase kRealCases[] = {
    {"a double narrower than configured", "0BD0,F8,0,-1,1", {0.0, -0.5, 0.25, std::nan("")},
     "X=0BD0,F8,0,-0.5,0.25   ; seen -0.5 to 0.25 in 3.0 s", 0},
    {"a reversed double", "0BD0,F8,0.5,1,-1", {0.0, -0.5, 0.75}, "X=0BD0,F8,0.5,0.75,-0.5   ; seen -0.5 to 0.75 in 3.0 s", 0},
    {"a single, written as the single's shortest text", "0BD8,F4,0,-1,1", {(double)-0.3f, (double)0.7f, (double)1.5f},
     "X=0BD8,F4,0,-0.3,1.5   ; seen -0.3 to 1.5 in 3.0 s", 1},
    {"a double swept exactly", "0BD0,F8,0,-1,1", {-1.0, 1.0}, "", 0},
};

// Each case notes into a fresh key and formats with a run length of 3.0 s, printed with one
// decimal.
TEST(LiveValues, RealSourcesOverARun) {
    for (const RealCase& c : kRealCases) {
        LiveKey key = Key(c.value);
        for (double v : c.values) NoteReal(&key, v);
        EXPECT_EQ(FormatSuggestion(&key, 3.0), c.suggestion) << c.name;
        EXPECT_EQ(LiesOutsideRange(&key), c.outsideAtEnd) << c.name;
    }
}

// Every suggested line, comment and all, is read by the loader to the entry the suggestion meant:
// the configured one with the seen ends.
TEST(LiveValues, SuggestedLinesReadBackToTheSameEntry) {
    // real chooses whether the values are noted as doubles or truncated to whole numbers.
    struct Case {
        const char* value;
        std::vector<double> values;
        int real;
    } const cases[] = {
        {"0BC0,-2,0,-16384,16383", {-12000, 11800}, 0},
        {"0BC0,-2,7,16383,-16384", {-12000, 11800}, 0},
        {"0BC0,2,x4000,0,0", {3, 65535}, 0},
        {"0BC0,-4,0,-5,5", {-2147483648.0, 2147483647.0}, 0},
        {"0BC0,1,0,0,100", {0, 255}, 0},
        {"0BD0,F8,0.1,-1,1", {-0.123456789012345678, 1e-7}, 1},
        {"0BD0,F8,0,1,-1", {-3e300, 2.5e-300}, 1},
        {"0BD8,F4,0,-1,1", {(double)0.1f, (double)3.14159f}, 1},
    };
    for (const Case& c : cases) {
        LiveKey key = Key(c.value);
        for (double v : c.values) {
            if (c.real) {
                NoteReal(&key, v);
            } else {
                NoteWhole(&key, (int64_t)v);
            }
        }
        MappingEntry suggested;
        // Every case's seen range differs from its configured ends, so a suggested entry must
        // exist.
        ASSERT_TRUE(SuggestAxisEntry(&key, &suggested)) << c.value;
        std::string line = FormatSuggestion(&key, 1.5);
        // The line is read back from after "X=" with its trailing "; seen ..." comment still
        // attached. The loader must therefore take the whole suggested line as written.
        ASSERT_EQ(line.compare(0, 2, "X="), 0) << line;
        MappingEntry back = {};
        ASSERT_EQ(ParseControlValue(line.c_str() + 2, kControlX, &back), kKeyAccepted) << line;
        // Comparing the two descriptions checks offset, size, kind, initial value and every end at
        // once against what SuggestAxisEntry built.
        EXPECT_EQ(Describe(back), Describe(suggested)) << line;
        if (c.real) {
            double lo = std::fmin(back.realFirstEnd, back.realSecondEnd), hi = std::fmax(back.realFirstEnd, back.realSecondEnd);
            // For doubles the tolerance is zero, so the printed ends must read back to exactly the
            // seen values.
            double tolerance = key.entry.size == 4 ? 1e-7 : 0.0;  // a single's text rounds within the single
            EXPECT_NEAR(lo, key.realLowest, std::fabs(key.realLowest) * tolerance) << line;
            EXPECT_NEAR(hi, key.realHighest, std::fabs(key.realHighest) * tolerance) << line;
        } else {
            EXPECT_EQ(std::min(back.firstRangeEnd, back.secondRangeEnd), key.lowest) << line;
            EXPECT_EQ(std::max(back.firstRangeEnd, back.secondRangeEnd), key.highest) << line;
        }
        // The direction stays: the end that gave the axis's top is still the first.
        EXPECT_EQ(back.firstRangeEnd > back.secondRangeEnd || back.realFirstEnd > back.realSecondEnd,
                  key.entry.firstRangeEnd > key.entry.secondRangeEnd || key.entry.realFirstEnd > key.entry.realSecondEnd)
            << line;
        // The initial value must survive the rewrite. For "x4000" the read-back integer must equal
        // the configured one, whatever text the suggestion uses for it.
        EXPECT_EQ(back.initialValue, key.entry.initialValue) << line;
    }
}

// --- the span of --watch ---

struct SpanCase {
    // The text given to --watch, expected to be two hexadecimal offsets joined by "-".
    const char* text;
    int ok;
    // "to" is one past the last byte: "0-1000" covers 0x1000 = 4096 bytes, and "0-1001" is 4097.
    uint32_t from, to;
    const char* why;  // a part of the words
};

// "F000-10000" ends exactly at 0x10000, so the last byte read is FFFF and the span is accepted.
// "FFF0-10010" passes that end. Six-digit offsets are refused by their form, before any check of
// the end.
const SpanCase kSpanCases[] = {
    {"0BC0-0C00", 1, 0x0BC0, 0x0C00, ""},
    {"bc0-c00", 1, 0x0BC0, 0x0C00, ""},
    {"0-1000", 1, 0, 0x1000, ""},             // 4096 bytes: the most
    {"F000-10000", 1, 0xF000, 0x10000, ""},    // up to the end of the offsets
    {"0-1001", 0, 0, 0, "spans 4097 bytes, more than the 4096"},
    {"0BC0-0BC0", 0, 0, 0, "is empty"},
    {"0C00-0BC0", 0, 0, 0, "is reversed"},
    {"0BC0", 0, 0, 0, "not two hexadecimal offsets"},
    {"0x0BC0-0x0C00", 0, 0, 0, "not two hexadecimal offsets"},
    {"0BC0-", 0, 0, 0, "not two hexadecimal offsets"},
    {"0BC0-0C00x", 0, 0, 0, "not two hexadecimal offsets"},
    {"0BC0 - 0C00", 0, 0, 0, "not two hexadecimal offsets"},
    {"FFF0-10010", 0, 0, 0, "past the simulator's last offset"},
    {"100000-100010", 0, 0, 0, "not two hexadecimal offsets"},
};

// from and to start at 1, so a success that left them unset would show. On refusal only the words
// are checked, as a substring of the reason.
TEST(WatchFields, SpansAndTheirRefusals) {
    for (const SpanCase& c : kSpanCases) {
        uint32_t from = 1, to = 1;
        std::string why;
        EXPECT_EQ(ParseWatchSpan(c.text, &from, &to, &why), c.ok) << c.text << ": " << why;
        if (c.ok) {
            EXPECT_EQ(from, c.from) << c.text;
            EXPECT_EQ(to, c.to) << c.text;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
}

// Writes the low width bytes of value little-endian, e.g. 0x44332211 with width 4 becomes 11 22 33
// 44.
void Store(uint8_t* at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = (uint8_t)(value >> (8 * i));
}

// A lever moved over a run: two ramps among values that stand still, a byte that flickers between
// two values, a double that swings, and two 16-bit fields side by side that move independently.
TEST(WatchFields, CandidatesRankedByTheValuesTheyTook) {
    WatchStats stats;
    // Watches 0BC0 up to 0C00, which is 0x40 bytes, the size of the buffer handed to
    // NoteWatchBytes each reading.
    BeginWatch(&stats, 0x0BC0, 0x0C00);
    uint8_t bytes[0x40];
    // There are 101 readings, t = 0..100. At t = 100 the ramps reach -12000 + 100*238 = 11800 and
    // 100000 + 100*3000 = 400000.
    for (int t = 0; t <= 100; ++t) {
        memset(bytes, 0, sizeof bytes);
        // The cast through int64 stores a negative ramp value as its two's complement low bytes.
        Store(bytes + 0x00, (uint64_t)(int64_t)(-12000 + t * 238), 2);  // 0BC0: signed 16-bit ramp -12000..11800
        Store(bytes + 0x04, 4660, 2);                                   // 0BC4: held
        Store(bytes + 0x08, (uint64_t)(100000 + t * 3000), 4);          // 0BC8: 32-bit ramp 100000..400000
        bytes[0x10] = (uint8_t)(t % 2 ? 5 : 7);                         // 0BD0: two values
        double d = -1.0 + t * 0.02;
        memcpy(bytes + 0x18, &d, sizeof d);                             // 0BD8: a double, -1..1
        // 0BE0 changes at even readings, through 0, 300, .. 2700, while 0BE2 changes at odd ones,
        // through 0, 7, .. 28. The ranking must report them as two 2-byte fields, not one wider
        // one.
        Store(bytes + 0x20, (uint64_t)((t / 2) % 10) * 300, 2);          // 0BE0: ten values, at even readings
        Store(bytes + 0x22, (uint64_t)(((t + 1) / 2) % 5) * 7, 2);       // 0BE2: five, at odd ones, beside it
        Store(bytes + 0x30, 0x44332211, 4);                             // 0BF0: held
        NoteWatchBytes(&stats, bytes);
    }
    std::vector<WatchCandidate> found = RankWatchCandidates(&stats);
    std::string all;
    for (const WatchCandidate& c : found) {
        // The rows are only gathered into failure messages, so a wrong ranking shows every
        // candidate.
        char row[200];
        snprintf(row, sizeof row, "%04X w%d k%d values %u changes %u %lld..%lld %g..%g %s\n", (unsigned)c.offset, c.width,
                 c.kind, (unsigned)c.distinct, (unsigned)c.changes, (long long)c.lowest, (long long)c.highest,
                 c.realLowest, c.realHighest, c.keyLine.c_str());
        all += row;
    }
    // The two held fields and the untouched zero bytes must yield no candidate, leaving exactly
    // six.
    ASSERT_EQ(found.size(), 6u) << all;
    // The three that took a value at every reading first (64+ each), by their changes, then offset.
    EXPECT_EQ(found[0].offset, 0x0BC0u) << all;
    EXPECT_EQ(found[0].width, 2) << all;
    EXPECT_EQ(found[0].kind, kWatchSigned) << all;
    EXPECT_EQ(found[0].lowest, -12000) << all;
    EXPECT_EQ(found[0].highest, 11800) << all;
    EXPECT_EQ(found[0].keyLine, "X=0BC0,-2,0,-12000,11800") << all;
    EXPECT_EQ(found[1].offset, 0x0BC8u) << all;
    EXPECT_EQ(found[1].width, 4) << all;
    EXPECT_EQ(found[1].lowest, 100000) << all;
    EXPECT_EQ(found[1].highest, 400000) << all;
    EXPECT_EQ(found[1].keyLine, "X=0BC8,4,0,100000,400000") << all;
    EXPECT_EQ(found[2].offset, 0x0BD8u) << all;
    EXPECT_EQ(found[2].kind, kWatchReal) << all;
    EXPECT_EQ(found[2].width, 8) << all;
    EXPECT_EQ(found[2].realLowest, -1.0) << all;
    EXPECT_EQ(found[2].keyLine, "X=0BD8,F8,0,-1,1") << all;
    // Each of the first three took 101 different values, so their distinct counts all stop at
    // kWatchDistinctKept. Order among them then falls to changes and offset.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(found[(size_t)i].distinct, (uint32_t)kWatchDistinctKept) << all;
    // Then fewer values: the two fields side by side apart, ten values before five, and the flicker.
    EXPECT_EQ(found[3].offset, 0x0BE0u) << all;
    EXPECT_EQ(found[3].width, 2) << all;
    EXPECT_EQ(found[3].distinct, 10u) << all;
    EXPECT_EQ(found[4].offset, 0x0BE2u) << all;
    EXPECT_EQ(found[4].distinct, 5u) << all;
    // The flicker changes at every reading, yet it ranks last, because it took only 2 values.
    // Distinct values rank ahead of changes.
    EXPECT_EQ(found[5].offset, 0x0BD0u) << all;
    EXPECT_EQ(found[5].width, 1) << all;
    EXPECT_EQ(found[5].lowest, 5) << all;
    EXPECT_EQ(found[5].highest, 7) << all;
    // Each ready line is one the loader takes, with the candidate's range.
    for (const WatchCandidate& c : found) {
        MappingEntry back = {};
        EXPECT_EQ(ParseControlValue(c.keyLine.c_str() + 2, kControlX, &back), kKeyAccepted) << c.keyLine;
        EXPECT_EQ(back.sourceOffset, c.offset) << c.keyLine;
    }
}

// Sixteen constant bytes read ten times change nowhere, so no candidate is ranked.
TEST(WatchFields, NothingChangedNothingFound) {
    WatchStats stats;
    BeginWatch(&stats, 0x100, 0x110);
    uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int t = 0; t < 10; ++t) NoteWatchBytes(&stats, bytes);
    EXPECT_TRUE(RankWatchCandidates(&stats).empty());
}

// --- whole runs against the fake simulator ---

int HostCalls;
// The simulator moves offset 0BC0 (signed 16-bit) from -12000 up by 100 a request, and 0BC8 (an
// unsigned byte) from 10 up by 1; 0BD0 holds 4660, 0BEC holds hat code 1 (East).
LRESULT RampingHost(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    uint8_t* space = fake::OffsetSpace();
    int step = HostCalls < 200 ? HostCalls : 200;
    ++HostCalls;
    Store(space + 0x0BC0, (uint64_t)(int64_t)(-12000 + 100 * step), 2);
    space[0x0BC8] = (uint8_t)(10 + step / 4);
    Store(space + 0x0BD0, 4660, 2);
    space[0x0BEC] = 1;
    // The offset space is written first, so the answer built from it carries this request's
    // values.
    return fake::AnswerBlocks(view, timeout, answer);
}

// Hands the path back unchanged, cut to size by snprintf.
void KeepPath(const char* path, char* out, size_t size) { snprintf(out, size, "%s", path); }

struct CommandRun {
    int code;
    std::string out;
    std::string err;
};

// Puts the program name first, as argv[0]. Standard output goes to a memory stream and standard
// error is captured. The default configuration path is a file that does not exist, so a run naming
// no file meets the "missing.ini cannot be read" refusal.
CommandRun RunCommand(std::vector<const char*> args) {
    std::vector<char*> argv;
    argv.push_back((char*)"quillmere-check");
    for (const char* a : args) argv.push_back((char*)a);
    char* printed = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&printed, &size);
    testing::internal::CaptureStderr();
    std::string missing = fake::TempPath("missing.ini");
    int code = RunCheckCommand((int)argv.size(), argv.data(), missing.c_str(), KeepPath, nullptr, out);
    CommandRun run{code, "", testing::internal::GetCapturedStderr()};
    // open_memstream sets printed and size only on flush or close, so the stream is closed before
    // they are read.
    fclose(out);
    run.out.assign(printed, size);
    free(printed);
    return run;
}

// Y is configured reversed (255 then 0). PollPeriod 100 sets the 100 ms period that gives 30
// exchanges in a 3 s run.
const char kLiveIni[] =
    "[Joystick1]\n"
    "X=0BC0,-2,0,-16384,16383\n"
    "Y=0BC8,1,0,255,0\n"
    "Btns1=0BD0,2\n"
    "[Joystick2]\n"
    "POVswitch=Yes\n"
    "POV1=0BEC,1\n"
    "[Options]\n"
    "PollPeriod=100\n";

TEST(LiveRun, RowsAndSuggestionsFromTheSimulatorsValues) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(RampingHost);
    CommandRun run = RunCommand({"--live", "--for", "3", ini.c_str()});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // Every 100 ms for 3 s: 30 exchanges, the first at the start.
    EXPECT_EQ(HostCalls, 30) << run.out;
    EXPECT_NE(run.out.find("Simulator found"), std::string::npos) << run.out;
    // The last block's rows: values, what the device gets, the range seen.
    EXPECT_NE(run.out.find("  1 X     0BC0   -2        -9100  -9100 ( 22%)              -12000     -9100\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  1 Btns1 0BD0   2         x1234  x00001234 on: 2 4 5 9 12\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  2 POV1  0BEC   1             1  East                           1         1\n"), std::string::npos) << run.out;
    // The suggestions: X narrower than configured, Y reversed and narrower; Btns1 and POV1 none.
    EXPECT_NE(run.out.find("[Joystick1]\nX=0BC0,-2,0,-12000,-9100   ; seen -12000 to -9100 in 3.0 s\n"
                           "Y=0BC8,1,0,17,10   ; seen 10 to 17 in 3.0 s\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("[Joystick2]"), std::string::npos) << run.out;
    // Its own link name, beside the program's "FsasmLib:IPC:<id>:1"; everything given back.
    EXPECT_FALSE(fake::CallsStartingWith("GlobalAddAtomA(FsasmLib:IPC:DAC:2)").empty());
    EXPECT_TRUE(fake::CallsStartingWith("GlobalAddAtomA(FsasmLib:IPC:DAC:1)").empty());
    EXPECT_EQ(fake::LiveAtoms() + fake::LiveMappingHandles() + fake::LiveViews(), 0);
    // No box, no file: the journal has no MessageBoxA, and no CreateFileA for writing.
    EXPECT_TRUE(fake::CallsStartingWith("MessageBoxA").empty());
    EXPECT_TRUE(fake::CallsStartingWith("CreateFileA").empty());
}

TEST(LiveRun, JsonHoldsTheTableAndSuggestions) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(RampingHost);
    // One second at 100 ms is 10 exchanges; the last writes step 9, so X is -12000 + 900 = -11100.
    CommandRun run = RunCommand({"--live", "--json", "--for", "1", ini.c_str()});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.compare(0, 2, "{\n"), 0) << run.out;
    EXPECT_NE(run.out.find("\"exchanges\": 10,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("{\"device\": 1, \"key\": \"X\", \"offset\": \"0BC0\", \"size\": \"-2\", \"raw\": -11100, "
                           "\"deviceGets\": \"-11100 ( 16%)\", \"lowest\": -12000, \"highest\": -11100, "
                           "\"outsideRange\": false, \"suggestion\": \"X=0BC0,-2,0,-12000,-11100   ; seen -12000 to -11100 in 1.0 s\"}"),
              std::string::npos)
        << run.out;
    // In JSON mode the only text on standard error is the found notice, so standard output stays
    // pure JSON.
    EXPECT_EQ(run.err, "Simulator found\n");
}

TEST(LiveRun, WatchRanksTheMovingOffsetsFirst) {
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(RampingHost);
    // No configuration: every 50 ms.
    CommandRun run = RunCommand({"--watch", "0BB0-0C00", "--for", "2"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(HostCalls, 40);
    size_t at = run.out.find("Fields that changed in 0BB0-0C00 over 40 readings, most values first:\n");
    ASSERT_NE(at, std::string::npos) << run.out;
    std::string end = run.out.substr(at);
    EXPECT_NE(end.find("0BC0   2 bytes signed      40      39       -12000        -8100  X=0BC0,-2,0,-12000,-8100\n"
                       "0BC8   1 byte              10       9           10           19  X=0BC8,1,0,10,19\n"),
              std::string::npos)
        << end;
    // 0BD0 is rewritten with 4660 every request, so it never changes and is not listed.
    EXPECT_EQ(end.find("0BD0"), std::string::npos) << end;  // held still
}

TEST(LiveRun, AWideSpanTakesTwoExchangesAPoll) {
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(RampingHost);
    // 0400-1400 is 0x1000 bytes, the most allowed. One second at 50 ms gives 20 readings, each
    // taking two exchanges, 40 in all.
    CommandRun run = RunCommand({"--watch", "0400-1400", "--json", "--for", "1"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\"exchanges\": 40,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"readings\": 20}"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("{\"offset\": \"0BC0\", \"field\": \"2 bytes signed\""), std::string::npos) << run.out;
}

TEST(LiveRun, WithoutASimulatorItWaitsAndEndsAtItsTime) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    // GetTickCount comes from the fake clock, so the run must advance it by exactly its 2000 ms.
    uint32_t before = GetTickCount();
    CommandRun run = RunCommand({"--live", "--for", "2", ini.c_str()});
    EXPECT_EQ(run.code, kLiveExitNoSimulator);
    EXPECT_EQ(GetTickCount() - before, 2000u);
    EXPECT_EQ(run.out, "    0.0 s  Waiting for the simulator\n\nEnded after 2.0 s: 0 exchanges answered.\n"
                       "No simulator was found: no value was read.\n");
    // With no simulator window no link is made, so no atom is ever added.
    EXPECT_TRUE(fake::CallsStartingWith("GlobalAddAtomA").empty());
}

// At the eleventh request it hides the window and fails with 1400 without counting. HostCalls
// stays 10, so any later request fails the same way.
LRESULT GoneAfterTen(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    if (HostCalls == 10) {
        fake::SetSimulatorWindowPresent(false);
        SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
        return 0;
    }
    return RampingHost(view, timeout, answer);
}

// Counts each request and answers through AnswerZero, a reply the run treats as an exchange that
// failed.
LRESULT AlwaysZero(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    ++HostCalls;
    return fake::AnswerZero(view, timeout, answer);
}

// Values read before the ending were kept, so the run still exits 0 after reporting the end and
// waiting.
TEST(LiveRun, ASimulatorThatEndsIsSaidAndWaitedFor) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(GoneAfterTen);
    CommandRun run = RunCommand({"--live", "--for", "2", ini.c_str()});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("s  The simulator has ended: waiting for it\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fake::CallsStartingWith("MessageBoxA").empty());
}

TEST(LiveRun, LinkFailuresAreWordsNotBoxes) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(AlwaysZero);
    CommandRun run = RunCommand({"--live", "--for", "3", ini.c_str()});
    // Every exchange fails, so no value is read and the run exits with kLiveExitNoSimulator. The
    // failure appears as a line of output, not a message box.
    EXPECT_EQ(run.code, kLiveExitNoSimulator);
    EXPECT_NE(run.out.find("s  Error: IPC message failure: not correct KAVORN installation?\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The simulator never answered: no value was read.\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fake::CallsStartingWith("MessageBoxA").empty());
    EXPECT_TRUE(fake::CallsStartingWith("CreateFileA").empty());
}

TEST(LiveRun, OnAConsoleOneTableRedrawnInPlace) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    fake::SetSimulatorWindowPresent(true);
    fake::SetHost(RampingHost);
    // With a console allocated and stdout passed, the run draws its table on the fake console
    // rather than as printed lines.
    AllocConsole();
    std::vector<char*> argv = {(char*)"quillmere-check", (char*)"--live", (char*)"--for", (char*)"1", (char*)ini.c_str()};
    std::string missing = fake::TempPath("missing.ini");
    int code = RunCheckCommand((int)argv.size(), argv.data(), missing.c_str(), KeepPath, nullptr, stdout);
    EXPECT_EQ(code, 0);
    // A frame every 100 ms and one at the end, each begun at the same place.
    std::vector<std::string> moves = fake::CallsStartingWith("SetConsoleCursorPosition");
    // One second at 100 ms gives 10 frames plus a closing one, 11 cursor moves, all to 0,0.
    EXPECT_EQ(moves.size(), 11u);
    EXPECT_EQ(moves[0], "SetConsoleCursorPosition(output,0,0)");
    for (const std::string& move : moves) EXPECT_EQ(move, moves[0]);
    std::string text = fake::ConsoleText();
    EXPECT_NE(text.find("quillmere-check --live " + ini + ": every 100 ms, 1.0 s of 1 (Ctrl+C ends)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Simulator found; 10 exchanges answered"), std::string::npos) << text;
    FreeConsole();
}

// --- the command line ---

struct RefusalCase {
    std::vector<const char*> args;
    const char* words;
};

TEST(LiveCommand, BadInputIsRefusedInWordsWithCodeTwo) {
    std::string ini = fake::TempPath("live.ini");
    fake::WriteTextFile(ini, kLiveIni);
    std::string empty = fake::TempPath("empty.ini");
    // The only key here uses a 0x-prefixed offset, and the run refuses the file as feeding no
    // control that reads an offset.
    fake::WriteTextFile(empty, "[Joystick1]\nX=0x0BC0,2\n");
    // --for takes only a whole number from 1 to 86400. Spans keep the 4096-byte limit, and --live
    // and --watch cannot be combined.
    const RefusalCase cases[] = {
        {{"--watch", "0BC0"}, "--watch 0BC0: not two hexadecimal offsets"},
        {{"--watch", "0C00-0BC0"}, "0C00-0BC0 is reversed"},
        {{"--watch", "0BC0-0BC0"}, "0BC0-0BC0 is empty"},
        {{"--watch", "0000-2000"}, "spans 8192 bytes, more than the 4096"},
        {{"--watch"}, "--watch needs a value"},
        {{"--live", "--for", "1.5"}, "--for 1.5: give a whole number of seconds"},
        {{"--live", "--for", "0"}, "--for 0: give a whole number of seconds"},
        {{"--live", "--for", "-3"}, "--for -3: give a whole number of seconds"},
        {{"--live", "--for", "3s"}, "--for 3s: give a whole number of seconds"},
        {{"--live", "--for", "86401"}, "--for 86401: give a whole number of seconds from 1 to 86400"},
        {{"--live", "--watch", "0BC0-0C00"}, "--live and --watch are two different runs"},
        {{"--live", "--fast"}, "--fast is no option of --live or --watch"},
        {{"--live", ini.c_str(), ini.c_str()}, "one configuration at a time"},
        {{"--live"}, "missing.ini cannot be read: there is no such file"},
        {{"--watch", "0BC0-0C00", "nowhere.ini"}, "nowhere.ini cannot be read: there is no such file"},
        {{"--live", empty.c_str()}, "feeds no control that reads an offset"},
    };
    // Each refusal must exit 2, put its words on standard error and leave standard output empty.
    for (const RefusalCase& c : cases) {
        CommandRun run = RunCommand(c.args);
        EXPECT_EQ(run.code, 2) << c.words;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.words;
    }
    // Nothing was run: no link was opened.
    EXPECT_TRUE(fake::CallsStartingWith("GlobalAddAtomA").empty());
}

}  // namespace
