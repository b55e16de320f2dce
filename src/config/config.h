// Mapping configuration: the MappingTable that says for each device and control which simulator
// offset feeds it, and the loader that fills the table from the .ini file beside the executable
// whenever that file has been written. The file's name is in config/paths.h, the settings beside
// the devices' sections in config/settings.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/controls.h"
#include "platform/win32.h"

enum {
    kDeviceCount = 16,     // device numbers run from 1 to 16
};

// One configured control source. An all-zero entry is not in use.
struct MappingEntry {
    int32_t firstRangeEnd;   // field 4: one end of the range scaled onto an axis
    int32_t secondRangeEnd;  // field 5: the other end; never equal to the first once accepted
    int32_t initialValue;    // field 3: stands in for the value in a device's first report
    uint16_t sourceOffset;   // field 1: simulator offset; 0 means no read is ever queued
    int8_t size;             // field 2: -4..4; magnitude = bytes read, negative = signed
    // Field 2 was F4 or F8: the value is an IEEE single (size 4) or double (size 8), and fields
    // 3 to 5 are the real numbers below (the three integer fields then stay 0).
    uint8_t floating;
    double realInitial;      // field 3 of a floating source
    double realFirstEnd;     // field 4
    double realSecondEnd;    // field 5; never equal to the first once accepted, unless too large
                             // for one more to make a difference (2^53 and beyond)
    uint8_t valueBuffer[8];  // raw bytes read at the offset, least significant first
};

// The bytes a size (field 2) reads at the offset: its magnitude, the sign saying only how they
// are taken. The loader leaves 0 to 4 for a whole number (0 asks for no byte) and 4 or 8 for a
// real one; a table it did not make may hold any size, and whoever takes the bytes into a 32-bit
// value holds them to 4 there.
inline int BytesReadBy(int size) { return size < 0 ? -size : size; }

// Indexed directly by device number (1..16; row 0 is never used) and control index.
extern MappingEntry MappingTable[kDeviceCount + 1][kControlCount];
extern uint16_t ConfiguredMask;  // bit d-1: device d has at least one accepted key
extern uint16_t PovSwitchMask;   // bit d-1: device d's hats are 4-way switches
extern int FirstLoadFlag;        // set until the first load that reads the file
// Counts the loads that rebuilt the table, so whatever is worked out from the table once per load
// can tell when to work it out again.
extern uint32_t MappingTableLoads;

enum { kSectionNameSize = 16 };  // "Joystick16" and its NUL, with room to spare
// The name of device |device|'s section: "Joystick" and the number, without a leading zero.
void FormatDeviceSection(char* out, size_t size, int device);

// Why ParseControlValue accepted or skipped a key; tools use it to explain a configuration.
enum ParseOutcome {
    kKeyAccepted = 0,
    kSkippedOffsetZero,  // the offset read as hexadecimal gave 0
    kSkippedNoComma,     // no comma, and this control needs a size (X..T, Btns1)
    kSkippedSizeZero,    // the size field gives 0 in its low 8 bits (or is F and neither 4 nor 8)
    kSkippedFloatButtons,   // F4 or F8 on a button group: bits are not read from a real number
    kSkippedFloatSwitchHat, // F4 or F8 on a hat of a device with 4-way hats (POVswitch=Yes)
};

// What the parse made of a value beyond the entry: what was written before a rule changed it.
// A tool that explains a configuration reads these; the program itself never needs them.
struct ParseNotes {
    uint32_t offsetRead;   // the offset as read, before only its low 16 bits were kept
    int32_t sizeRead;      // the size field as read, before its low 8 bits were taken and clamped
    int32_t fieldsGiven;   // how many fields the value holds, 1 to 5 (the offset is field 1)
    int32_t rangeEndsMoved;  // 1 when the range ends were equal and the second was moved one up
    int32_t floatRead;     // 1 when field 2 began with F: sizeRead is then the number after it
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

// Rebuilds IniPath, then reloads the MappingTable from it when this is the first load that finds
// the file or when the file's archive attribute says it has been written since the last load.
// A load clears the table first; the two masks only ever gain bits. Silent: logs nothing.
void LoadConfiguration(void);

// The reading half of a load, without the change marker: clears the table and rebuilds it and the
// two masks from IniPath, as a load that found the file written does. The file and its attributes
// are left untouched, so a tool can read the configuration the way the program does without
// keeping the running program from seeing the user's last save.
void ReadMappingFile(void);

// Reads hexadecimal digits from |text| until the first other character, modulo 2^32. No prefix,
// no sign; no digits give 0.
uint32_t ParseHex(const char* text);

// Reads a real number in the C locale whatever the user's: blanks, an optional sign, digits, an
// optional fraction and an optional exponent; nothing else (no inf, nan or hexadecimal form), and
// text after the number is ignored. No digits give 0; a magnitude past the largest double gives
// an infinity, one below the smallest a zero, both with the sign written.
double ParseReal(const char* text);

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
    // Counted from device 1's first entry, so one unsigned test rejects both sides: a reference of
    // row 0 (or 0 itself) wraps round to a number past the table's devices.
    uint32_t position = reference - 1u - (uint32_t)kControlCount;
    if (position >= (uint32_t)(kDeviceCount * kControlCount)) return nullptr;
    return MappingTable[1 + position / kControlCount][position % kControlCount].valueBuffer;
}
