// The settings of sections [Logging] and [Options]: the value each key has in force, and the reader of
// each, so the loader, the log, the shell and the checker read every key the same way and the
// checker knows exactly the keys that something reads.
#include <cstring>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"

#define SETTING_IN_FORCE_Logging(id, variable)
#define SETTING_IN_FORCE_Options(id, variable) \
    case kSetting##id:                         \
        return (uint32_t)variable;
#define SETTING_IN_FORCE(id, section, kind, variable, ...) SETTING_IN_FORCE_##section(id, variable)
uint32_t SettingInForce(SettingKey key) {
    switch (key) {
        SETTINGS(SETTING_IN_FORCE)
    default:
        return SettingKeys[key].byDefault;
    }
}
#undef SETTING_IN_FORCE

DWORD ReadSettingText(SettingKey key, char* out, DWORD size) {
    return GetPrivateProfileStringA(SettingKeys[key].section, SettingKeys[key].name, "", out, size, IniPath);
}

BOOL WriteSettingText(SettingKey key, const char* text) {
    return WritePrivateProfileStringA(SettingKeys[key].section, SettingKeys[key].name, text, IniPath);
}

int32_t ReadLogConsoleSetting(void) { return ReadYesNoSetting(kSettingLogConsole); }

int32_t ReadConsolePlace(RECT* rect) {
    char value[kValueTextSize];
    if (ReadSettingText(kSettingConsoleWindow, value, sizeof value) == 0) return 0;
    LONG* fields[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
    const char* at = value;
    *fields[0] = ParseDecimal(at);
    for (int i = 1; i < 4; ++i) {
        at = strchr(at, ',');
        if (at == nullptr) return 0;
        ++at;
        *fields[i] = ParseDecimal(at);
    }
    return 1;
}

int32_t PlaceHasArea(const RECT* rect) { return rect->right > rect->left && rect->bottom > rect->top; }

bool ReadYesNoSetting(SettingKey key) {
    char value[kValueTextSize];
    if (ReadSettingText(key, value, sizeof value) == 0) return SettingKeys[key].byDefault != 0;
    return SaysYes(value);
}

uint32_t ReadWholeNumberSetting(SettingKey key, char* text, int* outOfRange, int* notANumber) {
    text[0] = '\0';
    ReadSettingText(key, text, kValueTextSize);
    text[kValueTextSize - 1] = '\0';
    return ParseWholeSetting(key, text, outOfRange, notANumber);
}
