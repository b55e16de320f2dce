// The check itself: the program's loader reads the file while a watcher keeps what it saw and
// decided for every key; the scan of the lines places each of those on its line and adds what no
// read asks for. The verdicts come from the loader's own outcomes, never from a second reading of
// the rules, so what the check says is what the program does.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "check/check.h"
#include "check/explain.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "platform/ascii.h"
#include "simlink/simlink.h"

namespace {

const int kPovSwitchSlot = kControlCount;  // the 17th key a load reads in a device section

// What the load read for one key of a device section.
struct Reading {
    DWORD length;  // 0: missing or empty
    std::string text;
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
    *r = Reading{};
    r->length = reading->length;
    r->text = reading->text;
    r->outcome = reading->outcome;
    if (reading->notes != nullptr) r->notes = *reading->notes;
    if (reading->entry != nullptr) r->entry = *reading->entry;
}

// The key of settings section |section| that |name| is, as a profile read matches key names, or
// -1 for a name no read asks for.
int SettingKeySlot(const char* section, const std::string& name) {
    for (int i = 0; i < kSettingCount; ++i) {
        if (!name.empty() && SettingKeys[i].section == section && SameNameIgnoringCase(name, SettingKeys[i].name)) {
            return i;
        }
    }
    return -1;
}

// The keys of |section|, "A, B and C", for a warning that names what the section knows.
std::string ListSettingKeys(const char* section) {
    int count = 0, listed = 0;
    for (const SettingRow& key : SettingKeys) count += key.section == section;
    std::string list;
    for (const SettingRow& key : SettingKeys) {
        if (key.section != section) continue;
        list += listed == 0 ? "" : listed == count - 1 ? " and " : ", ";
        list += key.name;
        ++listed;
    }
    return list;
}

void AddWarning(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AddWarning(int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Result->warnings.push_back(Warning{line, FormatTextList(format, args)});
    va_end(args);
}

// The new row, valid until the next is added.
KeyRow* AddRow(int line, int device, int control, const std::string& key) {
    KeyRow row{};
    row.line = line;
    row.device = device;
    row.control = control;
    row.key = key;
    Result->rows.push_back(std::move(row));
    return &Result->rows.back();
}

// The index of the first section read for |device| (kCheckLoggingSection for [Logging]), or -1.
int FindReadSection(int device) {
    for (int s = 0; s < (int)Scan.sections.size(); ++s) {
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
    for (int k = 0; section >= 0 && k < (int)Scan.keys.size(); ++k) {
        const ScannedKey* key = &Scan.keys[k];
        if (key->section != section) continue;
        int slot = DeviceKeySlot(key->name);
        int control = slot == kPovSwitchSlot ? kPovSwitchKey : slot < 0 ? kCheckNotAControl : slot;
        int earlier = first.EarlierCopy(slot, k);
        KeyRow* row = AddRow(key->line, device, control, key->name);
        if (slot < 0) {
            row->written = key->value;
            ExplainOtherKey(row);
            AddWarning(key->line, "[%s] has no key %s: nothing reads it%s%s", name, key->name.c_str(),
                       row->fix.empty() ? "" : "; ", row->fix.c_str());
        } else if (earlier >= 0) {
            row->written = key->value;
            row->verdict = kVerdictIgnored;
            row->why = FormatText("%s is given on line %d already; only that one counts", key->name.c_str(),
                                  Scan.keys[earlier].line);
            row->fix = FormatText("keep one %s line in [%s]", key->name.c_str(), name);
            AddWarning(key->line, "%s appears twice in [%s]: only line %d counts, this one is never read",
                       key->name.c_str(), name, Scan.keys[earlier].line);
        } else {
            Reading* r = &Readings[device][slot];
            r->placed = 1;
            if (key->value.size() >= (size_t)kValueTextSize) {
                AddWarning(key->line, "%s's value is longer than the %d characters the program reads: "
                           "the rest is never read", key->name.c_str(), (int)kValueTextSize - 1);
            }
            row->written = r->length > 0 ? r->text : key->value;
            row->entry = r->entry;
            ExplainReading(row, r->length, r->outcome, &r->notes, key->hasEquals);
        }
    }
    for (int slot = 0; slot <= kPovSwitchSlot; ++slot) {
        Reading* r = &Readings[device][slot];
        if (r->length == 0 || r->placed) continue;
        KeyRow* row = AddRow(0, device, slot == kPovSwitchSlot ? kPovSwitchKey : slot,
                             slot == kPovSwitchSlot ? "POVswitch" : ControlKeyNames[slot]);
        row->written = r->text;
        row->entry = r->entry;
        ExplainReading(row, r->length, r->outcome, &r->notes, 1);
    }
}

// The row that stands for each key the load read, by device and slot; null where none does.
const KeyRow* RowOf[kDeviceCount + 1][kControlCount + 1];

void IndexRows(void) {
    memset(RowOf, 0, sizeof RowOf);
    for (const KeyRow& row : Result->rows) {
        if (row.verdict == kVerdictIgnored) continue;
        if (row.control == kPovSwitchKey) RowOf[row.device][kPovSwitchSlot] = &row;
        if (row.control >= 0) RowOf[row.device][row.control] = &row;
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
    for (int s = 0; s < (int)Scan.sections.size(); ++s) {
        const ScannedSection* section = &Scan.sections[s];
        if (section->device == kCheckUnreadSection) {
            AddWarning(section->line, "[%s] is never read: %s", section->name.c_str(),
                       ExplainUnreadSection(section->name).c_str());
        } else if (section->first != s) {
            AddWarning(section->line, "[%s] appears again: only the first, on line %d, is read; "
                       "the keys below this line up to the next section are not",
                       section->name.c_str(), Scan.sections[section->first].line);
        }
    }
    for (const ScannedKey& key : Scan.keys) {
        if (key.section < 0) AddWarning(key.line, "%s stands before any section: nothing reads it", key.name.c_str());
    }
}

// The program writes its log and the console's place beside its configuration. A folder the user
// may not write (Program Files, say) leaves it without either, silently. Told by creating a file
// of its own there, which the system deletes as it is closed; a file of that name left by an
// earlier check, or any failure but a refusal, says nothing either way.
void CheckFolderWritable(const char* path) {
    std::string probe = path;
    size_t slash = probe.find_last_of("\\/");
    probe.replace(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "quillmere-check.probe");
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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

int LooksLikeYes(const std::string& value) {
    static const char* const kLookalikes[] = {"true", "t", "1", "-1", "y", "ye", "on", "enable",
                                              "enabled", "ok"};
    for (const char* lookalike : kLookalikes) {
        if (SameNameIgnoringCase(value, lookalike)) return 1;
    }
    return 0;
}

// A setting's value as read with room for |size| - 1 characters.
std::string ReadSetting(SettingKey key, DWORD size) {
    std::vector<char> text(size);
    ReadSettingText(key, text.data(), size);
    return text.data();
}

// The [Logging] values are shown with room for more than the log reads of them, so a long one
// shows as the user wrote it.
const DWORD kShownLoggingSize = 256;

// The key of |section| an unknown name was most likely meant to be: one that begins as the key's
// row says (PollRate, Follow, TimingReports); -1 for none.
int SettingKeyMeant(const char* section, const std::string& name) {
    for (int key = 0; key < kSettingCount; ++key) {
        const char* beginning = SettingKeys[key].words.meant;
        if (SettingKeys[key].section != section || beginning == nullptr) continue;
        size_t n = strlen(beginning);
        if (name.size() >= n && AsciiSameFolded(name.data(), beginning, n)) return key;
    }
    return -1;
}

// What key |key|'s value |text| (taken as |value|) warrants, on line |line|: a yes/no value the
// program takes as no though it looks like yes; a whole number it does not take, out of range or
// not a number alone.
void WarnOfSetting(int key, int line, const std::string& text, uint32_t value) {
    const SettingRow* row = &SettingKeys[key];
    if (row->kind == kSettingYesNo) {
        if (!value && row->words.notYes != nullptr && LooksLikeYes(text)) {
            AddWarning(line, "%s=%s %s", row->name, text.c_str(), row->words.notYes);
        }
        return;
    }
    if (row->kind != kSettingWholeNumber) return;
    int outOfRange = 0, notANumber = 0;
    ParseWholeSetting((SettingKey)key, text.c_str(), &outOfRange, &notANumber);
    std::string instead = FormatText(row->words.instead, (unsigned)row->byDefault);
    if (outOfRange) {
        AddWarning(line, "%s=%s is out of range %u to %u: Quillmere %s%s", row->name, text.c_str(),
                   (unsigned)row->low, (unsigned)row->high, instead.c_str(),
                   row->words.logsRejected ? " (and logs so at every load)" : "");
    } else if (notANumber) {
        AddWarning(line, "%s=%s is not a whole number of %s: Quillmere %s without a word; write the number "
                   "alone, %u to %u", row->name, text.c_str(), row->words.unit, instead.c_str(),
                   (unsigned)row->low, (unsigned)row->high);
    }
}

// The warnings of the key lines of settings section |name|, the scan's section |section| (-1:
// none): keys nothing reads, second copies, and values taken otherwise than surely meant.
void CheckSettingLines(int section, const char* name) {
    std::string known = ListSettingKeys(name);
    FirstLines first;
    for (int k = 0; section >= 0 && k < (int)Scan.keys.size(); ++k) {
        const ScannedKey* key = &Scan.keys[k];
        if (key->section != section) continue;
        int slot = SettingKeySlot(name, key->name);
        int earlier = first.EarlierCopy(slot, k);
        if (slot < 0) {
            int meant = SettingKeyMeant(name, key->name);
            if (meant >= 0) {
                AddWarning(key->line, "[%s] has no key %s: nothing reads it; did you mean %s?", name,
                           key->name.c_str(), SettingKeys[meant].name);
            } else {
                AddWarning(key->line, "[%s] has no key %s: nothing reads it (it knows %s)", name, key->name.c_str(),
                           known.c_str());
            }
        } else if (earlier >= 0) {
            AddWarning(key->line, "%s appears twice in [%s]: only line %d counts, this one is never read",
                       key->name.c_str(), name, Scan.keys[earlier].line);
        } else if (slot == kSettingLogConsole) {
            WarnOfSetting(slot, key->line, Result->logConsole, Result->logConsoleOn);
        } else {
            WarnOfSetting(slot, key->line, Result->options[slot].text, Result->options[slot].value);
        }
    }
}

// Section [Logging]: the settings in effect, as the log reads them, and its keys' lines.
void CheckLogging(void) {
    int section = FindReadSection(kCheckLoggingSection);
    if (section >= 0) Result->loggingLine = Scan.sections[section].line;
    Result->logConsoleOn = ReadLogConsoleSetting();
    Result->logConsole = ReadSetting(kSettingLogConsole, kShownLoggingSize);
    RECT place = {};
    int complete = ReadConsolePlace(&place);
    Result->consolePlaceKnown = complete && PlaceHasArea(&place);
    Result->consolePlaceWithoutArea = complete && !PlaceHasArea(&place);
    Result->consoleLeft = place.left;
    Result->consoleTop = place.top;
    Result->consoleRight = place.right;
    Result->consoleBottom = place.bottom;
    Result->consoleWindow = ReadSetting(kSettingConsoleWindow, kShownLoggingSize);
    CheckSettingLines(section, kLoggingSection);
}

// Section [Options]: the settings in effect, as the load left them in the loader's own globals,
// and its keys' lines. What a value comes to is the loader's to say; the check only adds which
// values it took without a word although they were surely meant otherwise.
void CheckOptions(void) {
    int section = FindReadSection(kCheckOptionsSection);
    if (section >= 0) Result->optionsLine = Scan.sections[section].line;
    Result->optionsShown = section >= 0 || RejectedPollPeriod[0] != '\0';
    for (int key = 0; key < kSettingCount; ++key) {
        if (SettingKeys[key].section != kOptionsSection) continue;
        SettingInEffect* option = &Result->options[key];
        option->value = SettingInForce((SettingKey)key);
        // Read as the loader reads them, no further: past that the loader never looked.
        option->text = ReadSetting((SettingKey)key, kValueTextSize);
        Result->optionsShown = Result->optionsShown || option->value != SettingKeys[key].byDefault;
    }
    Result->timerResolutionRaised = PollPeriod < (uint32_t)kFinePollPeriodBelow;
    CheckSettingLines(section, kOptionsSection);
}

// What the loader accepts but is almost surely a mistake, control by control.
void CheckEntries(void) {
    for (int d = 1; d <= kDeviceCount; ++d) {
        const KeyRow* pov = ControlRow(d, kPovSwitchKey);
        if (pov != nullptr && pov->verdict == kVerdictUsed && !SaysYes(pov->written.c_str()) &&
            LooksLikeYes(pov->written)) {
            AddWarning(pov->line, "POVswitch=%s is not yes: the hats of device %d stay continuous; "
                       "write POVswitch=Yes for 4-way hats", pov->written.c_str(), d);
        }
        for (int i = 0; i < kControlCount; ++i) {
            const KeyRow* row = ControlRow(d, i);
            if (row == nullptr || (row->verdict != kVerdictUsed && row->verdict != kVerdictAdjusted)) continue;
            const Reading* r = &Readings[d][i];
            if (i <= kControlT && !r->entry.floating) {  // a real range spans every value
                std::string text;
                if (ExplainRangeNotSpanned(&r->entry, &text)) {
                    AddWarning(row->line, "%s %s", row->key.c_str(), text.c_str());
                }
                if (r->notes.fieldsGiven >= 3 && ExplainInitialOutside(&r->entry, &text)) {
                    AddWarning(row->line, "%s's %s", row->key.c_str(), text.c_str());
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
                    AddWarning(row->line, "[Joystick%d] %s reads offset %04X as %s, but [Joystick%d] %s "
                               "(line %d) reads it as %s: one of them reads it wrong",
                               d, row->key.c_str(), row->entry.sourceOffset, FormatSize(row->entry.size).c_str(), e,
                               other->key.c_str(), other->line, FormatSize(other->entry.size).c_str());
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
    std::stable_sort(Result->warnings.begin(), Result->warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
}

// The cycle sends one read per entry of a fed device that names an offset (a size of 0 sends a
// read of no byte), each a header and its data, then the terminator. Even a table full of 4-byte
// reads fits the view, so the cycle leaves no read out and the sum below is the block it sends.
static_assert(kDeviceCount * kControlCount * (kReadRequestHeader + kMaxReadCount) + kBlockTerminatorSize <=
                  kLinkViewSize,
              "every read of the largest table fits the view");

void Summarize(void) {
    Result->configuredMask = ConfiguredMask;
    Result->povSwitchMask = PovSwitchMask;
    uint32_t requestBytes = 0;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry* e = &MappingTable[d][i];
            if (e->sourceOffset == 0) continue;
            if (e->size != 0) Result->controlsReading[d] += 1;
            Result->reads += 1;
            requestBytes += kReadRequestHeader + (uint32_t)BytesReadBy(e->size);
        }
    }
    Result->requestBytes = Result->reads > 0 ? requestBytes + kBlockTerminatorSize : 0;
    for (const KeyRow& row : Result->rows) Result->counts[row.verdict] += 1;

    if (Result->configuredMask == 0) {
        Result->exitCode = 2;
    } else if (!Result->warnings.empty() || Result->counts[kVerdictAdjusted] > 0 ||
               Result->counts[kVerdictReadsNothing] > 0 || Result->counts[kVerdictSkipped] > 0 ||
               Result->counts[kVerdictIgnored] > 0) {
        Result->exitCode = 1;
    } else {
        Result->exitCode = 0;
    }
}

}  // namespace

int CheckConfiguration(const char* path, CheckResult* result) {
    *result = CheckResult{};
    result->path = path;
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
        result->problem = problem;
        result->exitCode = 2;
        return 2;
    }
    result->readable = 1;
    result->utf16 = Scan.utf16;

    // The program's state as at its start, then one read of the file as a load makes it.
    snprintf(IniPath, sizeof IniPath, "%s", path);
    ConfiguredMask = 0;
    PovSwitchMask = 0;
    for (DeviceState& state : DeviceStates) state.primed = 0;
    for (auto& device : Readings) {
        for (Reading& r : device) r = Reading{};
    }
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
