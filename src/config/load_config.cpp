// The loader: rebuilds the MappingTable from the .ini file, but only when the file is new to
// this run or has been written since the last load. The file's archive attribute is the change
// marker: the system sets it on every write and the loader clears it on every load.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"

MappingEntry MappingTable[kDeviceCount + 1][kControlCount];
uint16_t ConfiguredMask;
uint16_t PovSwitchMask;
int FirstLoadFlag = 1;
uint32_t MappingTableLoads;
char IniPath[kPathSize];
void (*WatchKeyReading)(const KeyReading* reading);
#define SETTING_DEFINE_Logging(kind, variable, byDefault)
#define SETTING_DEFINE_Options(kind, variable, byDefault) SETTING_TYPE_##kind variable = byDefault;
#define SETTING_DEFINE(id, section, kind, variable, low, high, byDefault, ...) \
    SETTING_DEFINE_##section(kind, variable, byDefault)
SETTINGS(SETTING_DEFINE)
#undef SETTING_DEFINE
char RejectedPollPeriod[kValueTextSize];

void FormatDeviceSection(char* out, size_t size, int device) {
    snprintf(out, size, "Joystick%d", device);
}

static void LoadDeviceSection(int device) {
    char section[kSectionNameSize];
    char value[kValueTextSize];
    uint16_t bit = (uint16_t)(1u << (device - 1));
    FormatDeviceSection(section, sizeof section, device);

    DWORD length = GetPrivateProfileStringA(section, "POVswitch", "", value, sizeof value, IniPath);
    if (length > 0 && SaysYes(value)) PovSwitchMask |= bit;
    if (WatchKeyReading != nullptr) {
        KeyReading reading = {device, kPovSwitchKey, length > 0 ? value : "", length, kKeyAccepted,
                              nullptr, nullptr};
        WatchKeyReading(&reading);
    }
    for (int control = 0; control < kControlCount; ++control) {
        MappingEntry* entry = &MappingTable[device][control];
        length = GetPrivateProfileStringA(section, ControlKeyNames[control], "", value, sizeof value,
                                          IniPath);
        if (length == 0) {
            if (WatchKeyReading != nullptr) {
                KeyReading reading = {device, control, "", 0, kKeyAccepted, nullptr, entry};
                WatchKeyReading(&reading);
            }
            continue;
        }
        value[sizeof value - 1] = '\0';  // the read terminates it; a short read must not matter
        ParseNotes notes;
        ParseOutcome outcome = ParseControlValue(value, control, entry, &notes);
        // A 4-way hat takes a direction code from a byte; a real number gives none.
        if (outcome == kKeyAccepted && entry->floating && control >= kControlPov1 && (PovSwitchMask & bit)) {
            *entry = MappingEntry{};
            outcome = kSkippedFloatSwitchHat;
        }
        if (outcome == kKeyAccepted) ConfiguredMask |= bit;
        if (WatchKeyReading != nullptr) {
            KeyReading reading = {device, control, value, length, outcome, &notes, entry};
            WatchKeyReading(&reading);
        }
    }
}

// The read of one [Options] key into its variable, by its kind.
static bool LoadSetting(SettingKey key, bool*) { return ReadYesNoSetting(key); }
static uint32_t LoadSetting(SettingKey key, uint32_t*) {
    char value[kValueTextSize];
    int outOfRange = 0, notANumber = 0;
    uint32_t number = ReadWholeNumberSetting(key, value, &outOfRange, &notANumber);
    // The one whole number whose rejection the program logs: the shell says it at every load.
    if (key == kSettingPollPeriod) {
        if (outOfRange) {
            memcpy(RejectedPollPeriod, value, sizeof RejectedPollPeriod);
        } else {
            RejectedPollPeriod[0] = '\0';
        }
    }
    return number;
}

// [Options] comes after the devices, so its reads never come between those of a file without it;
// a key that is missing gives the setting its default again at the next load.
#define LOAD_SETTING_Logging(id, variable)  // the log reads [Logging] as it opens
#define LOAD_SETTING_Options(id, variable) variable = LoadSetting(kSetting##id, &variable);
#define LOAD_SETTING(id, section, kind, variable, ...) LOAD_SETTING_##section(id, variable)
static void LoadOptions(void) { SETTINGS(LOAD_SETTING) }
#undef LOAD_SETTING

void LoadConfiguration(void) {
    FormatProgramFile(IniPath, kIniEnding);

    DWORD attributes = GetFileAttributesA(IniPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;  // missing: keep what we have
    if (!FirstLoadFlag && !(attributes & FILE_ATTRIBUTE_ARCHIVE)) return;

    // Clearing the marker before reading means a write made while we read is seen next time.
    SetFileAttributesA(IniPath, FILE_ATTRIBUTE_NORMAL);
    FirstLoadFlag = 0;
    ReadMappingFile();
}

void ReadMappingFile(void) {
    memset(MappingTable, 0, sizeof MappingTable);
    MappingTableLoads += 1;
    for (int device = 1; device <= kDeviceCount; ++device) LoadDeviceSection(device);
    LoadOptions();
}
