// The check itself: the program's loader reads the file while a watcher keeps what it saw and
// decided for every key; the scan of the lines places each of those on its line and adds what no
// read asks for. The verdicts come from the loader's own outcomes, never from a second reading of
// the rules, so what the check says is what the program does.
#include <cstdarg>
#include <cstring>

#include "check/check.h"
#include "check/explain.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "simlink/simlink.h"

namespace {

const int kPovSwitchSlot = kControlCount;  // the 17th key a load reads in a device section

// What the load read for one key of a device section.
struct Reading {
    DWORD length;  // 0: missing or empty
    char text[kValueTextSize];
    ParseOutcome outcome;
    ParseNotes notes;
    MappingEntry entry;
    int placed;  // set once a row stands for it
};

Reading Readings[kDeviceCount + 1][kControlCount + 1];
FileScan Scan;
CheckResult* Result;

void NoteReading(const KeyReading* reading) {
    int slot = reading->control == kPovSwitchKey ? kPovSwitchSlot : reading->control;
    Reading* r = &Readings[reading->device][slot];
    memset(r, 0, sizeof *r);
    r->length = reading->length;
    FormatText(r->text, sizeof r->text, "%s", reading->text);
    r->outcome = reading->outcome;
    if (reading->notes != nullptr) r->notes = *reading->notes;
    if (reading->entry != nullptr) r->entry = *reading->entry;
}

// The key of settings section |section| that |name| is, as a profile read matches key names, or
// -1 for a name no read asks for.
int SettingKeySlot(const char* section, const char* name) {
    for (int i = 0; i < kSettingCount; ++i) {
        if (name[0] != '\0' && SettingKeys[i].section == section && SameNameIgnoringCase(name, SettingKeys[i].name)) {
            return i;
        }
    }
    return -1;
}

// The keys of |section|, "A, B and C", for a warning that names what the section knows.
void ListSettingKeys(const char* section, char* out, size_t size) {
    int count = 0, listed = 0;
    for (const SettingKeyName& key : SettingKeys) count += key.section == section;
    out[0] = '\0';
    for (const SettingKeyName& key : SettingKeys) {
        if (key.section != section) continue;
        size_t used = strlen(out);
        const char* joint = listed == 0 ? "" : listed == count - 1 ? " and " : ", ";
        FormatText(out + used, size - used, "%s%s", joint, key.name);
        ++listed;
    }
}

// The last places of the warnings are kept for those that say what the check could not look at
// or show, so they are never among the warnings left out.
const int kLimitWarnings = 4;

void AddWarningTo(int limit, int line, const char* format, va_list args) {
    if (Result->warningCount >= limit) {
        Result->warningsDropped += 1;
        return;
    }
    Warning* w = &Result->warnings[Result->warningCount++];
    w->line = line;
    vsnprintf(w->text, sizeof w->text, format, args);
}

void AddWarning(int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddWarningTo(kCheckMaxWarnings - kLimitWarnings, line, format, args);
    va_end(args);
}

void AddLimitWarning(int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddWarningTo(kCheckMaxWarnings, line, format, args);
    va_end(args);
}

// Rows of keys nothing reads (other keys, second copies) take at most the places the rows of the
// keys a load reads leave, so those always have theirs; the first line left out is kept.
int OtherRows;
int FirstRowLeftOut;

KeyRow* AddRow(int line, int device, int control, const char* key) {
    if (Result->rowCount == kCheckMaxRows) return nullptr;
    KeyRow* row = &Result->rows[Result->rowCount++];
    memset(row, 0, sizeof *row);
    row->line = line;
    row->device = device;
    row->control = control;
    FormatText(row->key, sizeof row->key, "%s", key);
    return row;
}

// The index of the first section read for |device| (kCheckLoggingSection for [Logging]), or -1.
int FindReadSection(int device) {
    for (int s = 0; s < Scan.sectionCount; ++s) {
        if (Scan.sections[s].device == device && Scan.sections[s].first == s) return s;
    }
    return -1;
}

// The first line of each key a read asks for, noted while a section's key lines are walked in
// order. Two names of one slot are the same name as a read matches them, so a later line of a
// slot already noted is a copy no read sees. One walk: looking back over every earlier line for
// each made a section of a few thousand lines take a quadratic time.
const int kKeySlots = kPovSwitchSlot + 1 > kSettingCount ? kPovSwitchSlot + 1 : kSettingCount;

struct FirstLines {
    int of[kKeySlots];
    FirstLines() {
        for (int& k : of) k = -1;
    }
    // The earlier key line (an index into the scan's keys) of key |k|, whose slot is |slot|, or -1
    // when |k| is the first; always -1 for a name no read asks for (slot -1).
    int EarlierCopy(int slot, int k) {
        if (slot < 0) return -1;
        if (of[slot] < 0) of[slot] = k;
        return of[slot] == k ? -1 : of[slot];
    }
};

// The row of every key line of device |device|'s section, in line order, and a row for anything
// the load read that the scan did not place.
void CheckDeviceSection(int device) {
    int section = FindReadSection(device);
    if (section >= 0) Result->sectionLine[device] = Scan.sections[section].line;
    char name[kSectionNameSize];
    FormatDeviceSection(name, sizeof name, device);
    FirstLines first;
    for (int k = 0; section >= 0 && k < Scan.keyCount; ++k) {
        const ScannedKey* key = &Scan.keys[k];
        if (key->section != section) continue;
        int slot = DeviceKeySlot(key->name);
        int control = slot == kPovSwitchSlot ? kPovSwitchKey : slot < 0 ? kCheckNotAControl : slot;
        int earlier = first.EarlierCopy(slot, k);
        KeyRow* row = nullptr;
        KeyRow leftOut;  // a row with no room in the table: its warning still stands
        if (slot >= 0 && earlier < 0) {
            row = AddRow(key->line, device, control, key->name);
        } else if (OtherRows < kCheckMaxRows - kCheckReadKeys) {
            row = AddRow(key->line, device, control, key->name);
            OtherRows += row != nullptr;
        }
        if (row == nullptr) {
            if (Result->rowsLeftOut++ == 0) FirstRowLeftOut = key->line;
            memset(&leftOut, 0, sizeof leftOut);
            FormatText(leftOut.key, sizeof leftOut.key, "%s", key->name);
            row = &leftOut;
        }
        if (slot < 0) {
            FormatText(row->written, sizeof row->written, "%s", key->value);
            ExplainOtherKey(row);
            AddWarning(key->line, "[%s] has no key %s: nothing reads it%s%s", name, key->name,
                       row->fix[0] != '\0' ? "; " : "", row->fix);
        } else if (earlier >= 0) {
            FormatText(row->written, sizeof row->written, "%s", key->value);
            row->verdict = kVerdictIgnored;
            FormatText(row->why, sizeof row->why, "%s is given on line %d already; only that one counts",
                     key->name, Scan.keys[earlier].line);
            FormatText(row->fix, sizeof row->fix, "keep one %s line in [%s]", key->name, name);
            AddWarning(key->line, "%s appears twice in [%s]: only line %d counts, this one is never read",
                       key->name, name, Scan.keys[earlier].line);
        } else {
            Reading* r = &Readings[device][slot];
            r->placed = 1;
            if (strlen(key->value) >= sizeof r->text) {
                AddWarning(key->line, "%s's value is longer than the %d characters the program reads: "
                           "the rest is never read", key->name, (int)sizeof r->text - 1);
            }
            FormatText(row->written, sizeof row->written, "%s", r->length > 0 ? r->text : key->value);
            row->entry = r->entry;
            ExplainReading(row, r->length, r->outcome, &r->notes, key->hasEquals);
        }
    }
    for (int slot = 0; slot <= kPovSwitchSlot; ++slot) {
        Reading* r = &Readings[device][slot];
        if (r->length == 0 || r->placed) continue;
        KeyRow* row = AddRow(0, device, slot == kPovSwitchSlot ? kPovSwitchKey : slot,
                             slot == kPovSwitchSlot ? "POVswitch" : ControlKeyNames[slot]);
        if (row == nullptr) return;
        FormatText(row->written, sizeof row->written, "%s", r->text);
        row->entry = r->entry;
        ExplainReading(row, r->length, r->outcome, &r->notes, 1);
    }
}

// The row that stands for each key the load read, by device and slot; null where none does.
const KeyRow* RowOf[kDeviceCount + 1][kControlCount + 1];

void IndexRows(void) {
    memset(RowOf, 0, sizeof RowOf);
    for (int i = 0; i < Result->rowCount; ++i) {
        const KeyRow* row = &Result->rows[i];
        if (row->verdict == kVerdictIgnored) continue;
        if (row->control == kPovSwitchKey) RowOf[row->device][kPovSwitchSlot] = row;
        if (row->control >= 0) RowOf[row->device][row->control] = row;
    }
}

const KeyRow* ControlRow(int device, int control) {
    return RowOf[device][control == kPovSwitchKey ? kPovSwitchSlot : control];
}

// What the scan finds that no read asks for: sections the program never reads, a second copy of
// a section, keys before any section, and the file's byte-order mark.
void CheckFileLayout(void) {
    if (Scan.byteOrderMark) {
        AddWarning(1, "the file begins with a UTF-8 byte-order mark, which Windows reads as part of the "
                      "first line; save the file without it (as ANSI)");
    }
    if (Scan.utf16 == 2) {
        AddWarning(1, "the file begins with the byte-order mark of big-endian UTF-16, which Windows' "
                      "profile reading does not take: it reads the bytes as they stand and finds nothing "
                      "Quillmere needs; save the file as ANSI (or as UTF-16 little-endian)");
    }
    if (Scan.cut) {
        AddLimitWarning(Scan.cutLine, "the check keeps %d sections and %d key lines: from this line on it "
                        "looks only at the sections and keys Quillmere reads; %d line%s of other sections and "
                        "keys not looked at", (int)kCheckMaxSections, (int)kCheckMaxKeys, Scan.linesNotKept,
                        Scan.linesNotKept == 1 ? "" : "s");
    }
    if (Scan.longLines > 0) {
        AddLimitWarning(Scan.longLine, "this line is longer than %d characters after its leading blanks: the "
                        "check looks at its first %d only (%d line%s that long)", (int)kCheckLineSize,
                        (int)kCheckLineSize, Scan.longLines, Scan.longLines == 1 ? "" : "s");
    }
    if (Result->rowsLeftOut > 0) {
        AddLimitWarning(FirstRowLeftOut, "the tables have room for %d keys nothing reads: from this key on, "
                        "%d such key%s left out of them; the keys Quillmere reads are all shown",
                        (int)(kCheckMaxRows - kCheckReadKeys), Result->rowsLeftOut,
                        Result->rowsLeftOut == 1 ? " is" : "s are");
    }
    for (int s = 0; s < Scan.sectionCount; ++s) {
        const ScannedSection* section = &Scan.sections[s];
        if (section->device == kCheckUnreadSection) {
            char why[kCheckTextSize];
            ExplainUnreadSection(section->name, why, sizeof why);
            AddWarning(section->line, "[%s] is never read: %s", section->name, why);
        } else if (section->first != s) {
            AddWarning(section->line, "[%s] appears again: only the first, on line %d, is read; "
                       "the keys below this line up to the next section are not",
                       section->name, Scan.sections[section->first].line);
        }
    }
    for (int k = 0; k < Scan.keyCount; ++k) {
        if (Scan.keys[k].section < 0) {
            AddWarning(Scan.keys[k].line, "%s stands before any section: nothing reads it",
                       Scan.keys[k].name);
        }
    }
}

// The program writes its log and the console's place beside its configuration. A folder the user
// may not write (Program Files, say) leaves it without either, silently. Told by creating a file
// of its own there, which the system deletes as it is closed; a file of that name left by an
// earlier check, or any failure but a refusal, says nothing either way.
void CheckFolderWritable(const char* path) {
    char probe[kBaseNameSize + 32];
    FormatText(probe, sizeof probe, "%s", path);
    char* slash = strrchr(probe, '\\');
    char* other = strrchr(probe, '/');
    if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
    char* name = slash != nullptr ? slash + 1 : probe;
    FormatText(name, sizeof probe - (size_t)(name - probe), "%s", "quillmere-check.probe");
    HANDLE file = CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return;
    }
    if (GetLastError() == ERROR_ACCESS_DENIED) {
        AddWarning(0, "the file's folder is not writable: a Quillmere.exe there writes no log, opens no "
                      "console and cannot save the console's place; put the program in a folder of your own");
    }
}

int LooksLikeYes(const char* value) {
    static const char* const kLookalikes[] = {"true", "t", "1", "-1", "y", "ye", "on", "enable",
                                              "enabled", "ok"};
    for (const char* lookalike : kLookalikes) {
        if (SameNameIgnoringCase(value, lookalike)) return 1;
    }
    return 0;
}

// Section [Logging]: the settings in effect, as the log reads them, and its keys' lines.
void CheckLogging(void) {
    int section = FindReadSection(kCheckLoggingSection);
    if (section >= 0) Result->loggingLine = Scan.sections[section].line;
    Result->logConsoleOn = ReadLogConsoleSetting();
    ReadSettingText(kSettingLogConsole, Result->logConsole, sizeof Result->logConsole);
    RECT place = {};
    int complete = ReadConsolePlace(&place);
    Result->consolePlaceKnown = complete && PlaceHasArea(&place);
    Result->consolePlaceWithoutArea = complete && !PlaceHasArea(&place);
    Result->consoleLeft = place.left;
    Result->consoleTop = place.top;
    Result->consoleRight = place.right;
    Result->consoleBottom = place.bottom;
    ReadSettingText(kSettingConsoleWindow, Result->consoleWindow, sizeof Result->consoleWindow);
    char known[128];
    ListSettingKeys(kLoggingSection, known, sizeof known);

    FirstLines first;
    for (int k = 0; section >= 0 && k < Scan.keyCount; ++k) {
        const ScannedKey* key = &Scan.keys[k];
        if (key->section != section) continue;
        int slot = SettingKeySlot(kLoggingSection, key->name);
        int earlier = first.EarlierCopy(slot, k);
        if (slot < 0) {
            AddWarning(key->line, "[Logging] has no key %s: nothing reads it (it knows %s)", key->name, known);
        } else if (earlier >= 0) {
            AddWarning(key->line, "%s appears twice in [Logging]: only line %d counts, this one is never read",
                       key->name, Scan.keys[earlier].line);
        } else if (slot == kSettingLogConsole && !Result->logConsoleOn && LooksLikeYes(Result->logConsole)) {
            AddWarning(key->line, "LogConsole=%s turns the log and the console off: only a value "
                       "beginning with Yes (or none at all) keeps them on", Result->logConsole);
        }
    }
}

// The key of [Options] an unknown name was most likely meant to be: one that begins like it
// (PollRate, Follow); -1 for none.
int OptionsKeyMeant(const char* name) {
    static const struct {
        const char* beginning;
        SettingKey key;
    } kBeginnings[] = {{"follow", kSettingFollowSimulator}, {"poll", kSettingPollPeriod}};
    for (const auto& b : kBeginnings) {
        size_t n = strlen(b.beginning);
        char head[8] = {};
        for (size_t j = 0; j < n && name[j] != '\0'; ++j) {
            head[j] = name[j] >= 'A' && name[j] <= 'Z' ? (char)(name[j] - 'A' + 'a') : name[j];
        }
        if (strcmp(head, b.beginning) == 0) return b.key;
    }
    return -1;
}

// Section [Options]: the settings in effect, as the load left them in the loader's own globals,
// and its keys' lines. What a value comes to is the loader's to say; the check only adds which
// values it took without a word although they were surely meant otherwise.
void CheckOptions(void) {
    int section = FindReadSection(kCheckOptionsSection);
    if (section >= 0) Result->optionsLine = Scan.sections[section].line;
    Result->followSimulatorOn = FollowSimulator;
    // Read as the loader reads them, no further: past that the loader never looked.
    ReadSettingText(kSettingFollowSimulator, Result->followSimulator, kValueTextSize);
    Result->pollPeriod = PollPeriod;
    ReadSettingText(kSettingPollPeriod, Result->pollPeriodText, kValueTextSize);
    Result->timerResolutionRaised = PollPeriod < (uint32_t)kFinePollPeriodBelow;
    Result->optionsShown = section >= 0 || FollowSimulator || PollPeriod != (uint32_t)kDefaultPollPeriod ||
                           RejectedPollPeriod[0] != '\0';
    char known[128];
    ListSettingKeys(kOptionsSection, known, sizeof known);

    FirstLines first;
    for (int k = 0; section >= 0 && k < Scan.keyCount; ++k) {
        const ScannedKey* key = &Scan.keys[k];
        if (key->section != section) continue;
        int slot = SettingKeySlot(kOptionsSection, key->name);
        int earlier = first.EarlierCopy(slot, k);
        if (slot < 0) {
            int meant = OptionsKeyMeant(key->name);
            if (meant >= 0) {
                AddWarning(key->line, "[Options] has no key %s: nothing reads it; did you mean %s?", key->name,
                           SettingKeys[meant].name);
            } else {
                AddWarning(key->line, "[Options] has no key %s: nothing reads it (it knows %s)", key->name, known);
            }
        } else if (earlier >= 0) {
            AddWarning(key->line, "%s appears twice in [Options]: only line %d counts, this one is never read",
                       key->name, Scan.keys[earlier].line);
        } else if (slot == kSettingFollowSimulator && !FollowSimulator && LooksLikeYes(Result->followSimulator)) {
            AddWarning(key->line, "FollowSimulator=%s is not yes: Quillmere does not wait for the simulator and "
                       "ends without it; write FollowSimulator=Yes to follow it", Result->followSimulator);
        } else if (slot == kSettingPollPeriod && RejectedPollPeriod[0] != '\0') {
            AddWarning(key->line, "PollPeriod=%s is out of range %d to %d: Quillmere polls every %u ms (and logs "
                       "so at every load)", RejectedPollPeriod, (int)kMinPollPeriod, (int)kMaxPollPeriod,
                       (unsigned)PollPeriod);
        } else if (slot == kSettingPollPeriod) {
            int outOfRange = 0, notANumber = 0;
            ParsePollPeriod(Result->pollPeriodText, &outOfRange, &notANumber);
            if (notANumber) {
                AddWarning(key->line, "PollPeriod=%s is not a whole number of milliseconds: Quillmere polls "
                           "every %u ms without a word; write the number alone, %d to %d", Result->pollPeriodText,
                           (unsigned)PollPeriod, (int)kMinPollPeriod, (int)kMaxPollPeriod);
            }
        }
    }
}

// What the loader accepts but is almost surely a mistake, control by control.
void CheckEntries(void) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        const KeyRow* pov = ControlRow(d, kPovSwitchKey);
        if (pov != nullptr && pov->verdict == kVerdictUsed && !SaysYes(pov->written) &&
            LooksLikeYes(pov->written)) {
            AddWarning(pov->line, "POVswitch=%s is not yes: the hats of device %d stay continuous; "
                       "write POVswitch=Yes for 4-way hats", pov->written, d);
        }
        for (int i = 0; i < kControlCount; ++i) {
            const KeyRow* row = ControlRow(d, i);
            if (row == nullptr || (row->verdict != kVerdictUsed && row->verdict != kVerdictAdjusted)) continue;
            const Reading* r = &Readings[d][i];
            if (i <= kControlT) {
                char text[kCheckTextSize];
                if (ExplainRangeNotSpanned(&r->entry, text, sizeof text)) {
                    AddWarning(row->line, "%s %s", row->key, text);
                }
                if (r->notes.fieldsGiven >= 3 && ExplainInitialOutside(&r->entry, text, sizeof text)) {
                    AddWarning(row->line, "%s's %s", row->key, text);
                }
            }
            // Two controls reading one offset with different sizes: one of them reads it wrong.
            for (int e = 1; e <= d; ++e) {
                int before = 0;
                for (int j = 0; j < (e == d ? i : kControlCount); ++j) {
                    const KeyRow* other = ControlRow(e, j);
                    if (other == nullptr ||
                        (other->verdict != kVerdictUsed && other->verdict != kVerdictAdjusted)) {
                        continue;
                    }
                    if (other->entry.sourceOffset != row->entry.sourceOffset ||
                        other->entry.size == row->entry.size) {
                        continue;
                    }
                    char mine[32], theirs[32];
                    FormatSize(row->entry.size, mine, sizeof mine);
                    FormatSize(other->entry.size, theirs, sizeof theirs);
                    AddWarning(row->line, "[Joystick%d] %s reads offset %04X as %s, but [Joystick%d] %s "
                               "(line %d) reads it as %s: one of them reads it wrong",
                               d, row->key, row->entry.sourceOffset, mine, e, other->key, other->line, theirs);
                    before = 1;
                    break;
                }
                if (before) break;
            }
        }
    }
}

// Warnings in line order; those about the whole file (line 0) first, as they come.
void SortWarnings(void) {
    for (int i = 1; i < Result->warningCount; ++i) {
        Warning moving = Result->warnings[i];
        int j = i;
        while (j > 0 && Result->warnings[j - 1].line > moving.line) {
            Result->warnings[j] = Result->warnings[j - 1];
            --j;
        }
        Result->warnings[j] = moving;
    }
}

void Summarize(void) {
    Result->configuredMask = ConfiguredMask;
    Result->povSwitchMask = PovSwitchMask;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry* e = &MappingTable[d][i];
            if (e->sourceOffset != 0 && e->size != 0) Result->controlsReading[d] += 1;
            // The cycle appends one read request per entry in use: its header and its data.
            if (e->sourceOffset != 0) {
                Result->reads += 1;
                Result->requestBytes += kReadRequestHeader + (uint32_t)(e->size < 0 ? -e->size : e->size);
            }
        }
    }
    if (Result->reads > 0) Result->requestBytes += kBlockTerminatorSize;
    for (int i = 0; i < Result->rowCount; ++i) Result->counts[Result->rows[i].verdict] += 1;

    if (Result->configuredMask == 0) {
        Result->exitCode = 2;
    } else if (Result->warningCount > 0 || Result->counts[kVerdictAdjusted] > 0 ||
               Result->counts[kVerdictReadsNothing] > 0 || Result->counts[kVerdictSkipped] > 0 ||
               Result->counts[kVerdictIgnored] > 0) {
        Result->exitCode = 1;
    } else {
        Result->exitCode = 0;
    }
}

}  // namespace

int CheckConfiguration(const char* path, CheckResult* result) {
    memset(result, 0, sizeof *result);
    Result = result;
    // The profile calls name the file by IniPath; a path that does not fit would name another.
    DWORD attributes = GetFileAttributesA(path);
    const char* problem = nullptr;
    if (strlen(path) >= sizeof IniPath) {
        problem = "its path is too long for the program";
    } else if (attributes == INVALID_FILE_ATTRIBUTES) {
        problem = "there is no such file";
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        problem = "it is a folder";
    } else if (!ScanFile(path, &Scan)) {
        problem = "it cannot be opened";
    }
    if (problem != nullptr) {
        FormatText(result->problem, sizeof result->problem, "%s", problem);
        result->exitCode = 2;
        return 2;
    }
    result->readable = 1;
    result->utf16 = Scan.utf16;
    OtherRows = 0;
    FirstRowLeftOut = 0;

    // The program's state as at its start, then one read of the file as a load makes it.
    FormatText(IniPath, sizeof IniPath, "%s", path);
    ConfiguredMask = 0;
    PovSwitchMask = 0;
    PrimedMask = 0;
    memset(Readings, 0, sizeof Readings);
    WatchKeyReading = NoteReading;
    ReadMappingFile();
    WatchKeyReading = nullptr;

    for (int d = 1; d <= kDeviceCount; ++d) CheckDeviceSection(d);
    IndexRows();
    CheckFileLayout();
    CheckLogging();
    CheckOptions();
    CheckEntries();
    CheckFolderWritable(path);
    SortWarnings();
    Summarize();
    return result->exitCode;
}
