// The scenario: a small timed script of offset values and mode changes, read once at start and
// applied from the elapsed time whenever a request arrives and on a 10 ms timer.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simhost.h"

// Starts as normal and changes only when a due mode command is applied, so a request handled
// before the first mode command's time sees normal.
HostMode CurrentMode = kModeNormal;

namespace {

// The longest command, ramp or rampf, has eight words, so a ninth word marks the line as bad. A
// line longer than 255 characters is read by fgets in pieces, each counted and parsed as its own
// line.
enum { kMaxCommands = 2048, kMaxWords = 9, kLineSize = 256 };

enum CommandKind { kSet, kRamp, kSetReal, kRampReal, kMode, kExit };

// One parsed line. Once a set, a mode or a finished ramp has been applied it is marked done, so
// later passes skip it.
struct Command {
    uint32_t at;  // ms since start
    CommandKind kind;
    uint32_t offset;
    uint32_t size;  // 1..4 bytes, least significant first; 4 (float) or 8 (double) for a real
    int64_t from, to;
    double realFrom, realTo;  // setf and rampf
    uint32_t duration;  // ramp only
    HostMode mode;
    bool done;
};

Command g_commands[kMaxCommands];
int g_commandCount;

const struct {
    const char* name;
    HostMode mode;
} kModeNames[] = {
    {"normal", kModeNormal},           {"answer0", kModeAnswer0},
    {"hang", kModeHang},               {"damage-kind", kModeDamageKind},
    {"damage-count", kModeDamageCount}, {"damage-ref", kModeDamageRef},
};

// A whole word as an unsigned number of the given base, at most |max|.
bool ParseUnsigned(const char* word, int base, uint64_t max, uint64_t* value) {
    // strtoull would take a sign itself, so "-1" would wrap to the largest value instead of
    // failing; signs and the empty word are refused here first.
    if (*word == '\0' || *word == '-' || *word == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = strtoull(word, &end, base);
    if (errno != 0 || *end != '\0' || parsed > max) return false;
    *value = parsed;
    return true;
}

// Decimal, or hexadecimal after 0x; a leading '-' for negative values.
bool ParseValue(const char* word, int64_t* value) {
    bool negative = word[0] == '-';
    const char* digits = negative ? word + 1 : word;
    uint64_t magnitude;
    bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // The magnitude is limited to 32 bits, so values run from -4294967295 to 4294967295; for
    // example "-0x10" gives -16.
    if (!ParseUnsigned(hex ? digits + 2 : digits, hex ? 16 : 10, 0xFFFFFFFFull, &magnitude)) return false;
    *value = negative ? -(int64_t)magnitude : (int64_t)magnitude;
    return true;
}

// A whole word as a real number: strtod's forms in the C locale, which this program never
// leaves, so "0.25" reads the same on every system; "nan" and "inf" too, for the client's edges.
bool ParseRealWord(const char* word, double* value) {
    char* end = nullptr;
    double parsed = strtod(word, &end);
    if (end == word || *end != '\0') return false;
    *value = parsed;
    return true;
}

// "OFFSET SIZE": offset in hexadecimal, size 1..4 (4 or 8 for a real), the bytes inside the
// offset space.
bool ParsePlace(const char* offsetWord, const char* sizeWord, Command* command, bool real = false) {
    uint64_t offset, size;
    if (!ParseUnsigned(offsetWord, 16, 0xFFFF, &offset)) return false;
    if (!ParseUnsigned(sizeWord, 10, 8, &size)) return false;
    // A real takes 4 or 8 bytes and an integer takes 1 to 4. The check that follows keeps every
    // byte written later inside OffsetSpace.
    if (real ? size != 4 && size != 8 : size == 0 || size > 4) return false;
    if (offset + size > kOffsetSpaceSize) return false;
    command->offset = (uint32_t)offset;
    command->size = (uint32_t)size;
    return true;
}

bool ParseCommand(char** words, int count, Command* command) {
    uint64_t at;
    // Every command reads "at MS VERB ...", where MS is whole milliseconds since the start, up to
    // 32 bits.
    if (count < 3 || strcmp(words[0], "at") != 0 || !ParseUnsigned(words[1], 10, 0xFFFFFFFFull, &at)) {
        return false;
    }
    *command = Command{};
    command->at = (uint32_t)at;
    const char* verb = words[2];
    if (strcmp(verb, "set") == 0 && count == 6) {
        command->kind = kSet;
        return ParsePlace(words[3], words[4], command) && ParseValue(words[5], &command->to);
    }
    if (strcmp(verb, "ramp") == 0 && count == 8) {
        uint64_t duration;
        command->kind = kRamp;
        if (!ParseUnsigned(words[7], 10, 0xFFFFFFFFull, &duration)) return false;
        command->duration = (uint32_t)duration;
        return ParsePlace(words[3], words[4], command) && ParseValue(words[5], &command->from) &&
               ParseValue(words[6], &command->to);
    }
    if (strcmp(verb, "setf") == 0 && count == 6) {
        command->kind = kSetReal;
        return ParsePlace(words[3], words[4], command, true) && ParseRealWord(words[5], &command->realTo);
    }
    if (strcmp(verb, "rampf") == 0 && count == 8) {
        uint64_t duration;
        command->kind = kRampReal;
        if (!ParseUnsigned(words[7], 10, 0xFFFFFFFFull, &duration)) return false;
        command->duration = (uint32_t)duration;
        return ParsePlace(words[3], words[4], command, true) && ParseRealWord(words[5], &command->realFrom) &&
               ParseRealWord(words[6], &command->realTo);
    }
    if (strcmp(verb, "mode") == 0 && count == 4) {
        command->kind = kMode;
        return ParseMode(words[3], &command->mode);
    }
    if (strcmp(verb, "exit") == 0 && count == 3) {
        command->kind = kExit;
        return true;
    }
    return false;
}

// Writes the low |size| bytes of the value, least significant first. For example -1 with size 2
// gives FF FF, and 0x1234 with size 2 gives 34 12.
void StoreValue(const Command& command, int64_t value) {
    uint64_t bits = (uint64_t)value;
    for (uint32_t i = 0; i < command.size; ++i) OffsetSpace[command.offset + i] = (uint8_t)(bits >> (8 * i));
}

// A real as the client reads it: a float's or a double's bytes as the x86 holds them, least
// significant first.
void StoreReal(const Command& command, double value) {
    if (command.size == 4) {
        float single = (float)value;
        memcpy(&OffsetSpace[command.offset], &single, sizeof single);
    } else {
        memcpy(&OffsetSpace[command.offset], &value, sizeof value);
    }
}

}  // namespace

bool ParseMode(const char* word, HostMode* mode) {
    for (const auto& entry : kModeNames) {
        if (strcmp(word, entry.name) == 0) {
            *mode = entry.mode;
            return true;
        }
    }
    return false;
}

// Parsed commands are appended to g_commands. The first bad line stops the load with "path:line:"
// in |error|, and the commands already read stay in the table.
bool LoadScenario(const char* path, char* error, size_t errorSize) {
    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        snprintf(error, errorSize, "cannot open scenario %s", path);
        return false;
    }
    char line[kLineSize];
    int lineNumber = 0;
    while (fgets(line, sizeof line, file) != nullptr) {
        ++lineNumber;
        // A '#' starts a comment that runs to the end of the line, so a line holding only a
        // comment is skipped like a blank one.
        char* hash = strchr(line, '#');
        if (hash != nullptr) *hash = '\0';
        char* words[kMaxWords];
        int count = 0;
        for (char* word = strtok(line, " \t\r\n"); word != nullptr; word = strtok(nullptr, " \t\r\n")) {
            if (count == kMaxWords) break;
            words[count++] = word;
        }
        if (count == 0) continue;
        // This is checked before parsing so that g_commands is never indexed past its last entry.
        if (g_commandCount == kMaxCommands) {
            snprintf(error, errorSize, "%s:%d: more than %d commands", path, lineNumber, (int)kMaxCommands);
            fclose(file);
            return false;
        }
        // count equals kMaxWords only when the loop above stopped at a ninth word.
        if (count == kMaxWords ||
            !ParseCommand(words, count, &g_commands[g_commandCount])) {
            snprintf(error, errorSize, "%s:%d: not a scenario command", path, lineNumber);
            fclose(file);
            return false;
        }
        ++g_commandCount;
    }
    fclose(file);
    return true;
}

// Returns 1 when an exit command's time has passed, and 0 otherwise.
int ApplyScenario(uint32_t elapsed) {
    int exitDue = 0;
    for (int i = 0; i < g_commandCount; ++i) {
        Command& command = g_commands[i];
        // Commands are applied in file order. When several are due in one pass and share an
        // offset, the one later in the file leaves its value.
        if (command.done || elapsed < command.at) continue;
        switch (command.kind) {
        case kSet:
            StoreValue(command, command.to);
            command.done = true;
            break;
        case kRamp: {
            // elapsed is at least command.at here, so this difference cannot wrap. For example, a
            // ramp from 0 to 100 over 1000 ms starting at 500 gives into = 250 when elapsed is
            // 750.
            uint32_t into = elapsed - command.at;
            // Ending on |to| itself means the final value is exact however coarse the calls are. A
            // duration of 0 acts like set.
            if (command.duration == 0 || into >= command.duration) {
                StoreValue(command, command.to);
                command.done = true;
            } else {
                int64_t span = command.to - command.from;
                // The division truncates toward zero. In the example above this stores 0 + 100 *
                // 250 / 1000 = 25.
                StoreValue(command, command.from + span * (int64_t)into / (int64_t)command.duration);
            }
            break;
        }
        case kSetReal:
            StoreReal(command, command.realTo);
            command.done = true;
            break;
        case kRampReal: {
            uint32_t into = elapsed - command.at;
            if (command.duration == 0 || into >= command.duration) {
                StoreReal(command, command.realTo);
                command.done = true;
            } else {
                // The multiplication is done in double, so into and duration need no cast. For
                // example, a ramp from 0.0 to 1.0 over 400 ms gives 0.25 at 100 ms.
                StoreReal(command, command.realFrom + (command.realTo - command.realFrom) * into / command.duration);
            }
            break;
        }
        case kMode:
            CurrentMode = command.mode;
            command.done = true;
            break;
        case kExit:
            // An exit command is never marked done, so every later pass returns 1 again.
            exitDue = 1;
            break;
        }
    }
    return exitDue;
}
