// The settings of sections [Logging] and [Options]: one table of their keys, and the reader of
// each, so the loader, the log, the shell and the checker read every key the same way and the
// checker knows exactly the keys that something reads.
#include <cstring>

#include "config/config.h"
#include "config/paths.h"
#include "config/settings.h"

const SettingKeyName SettingKeys[kSettingCount] = {
    {kLoggingSection, "LogConsole"},
    {kLoggingSection, "ConsoleWindow"},
    {kLoggingSection, "ConsoleWindowTopMost"},
    {kOptionsSection, "FollowSimulator"},
    {kOptionsSection, "PollPeriod"},
    {kOptionsSection, "TimingReport"},
    {kOptionsSection, "TrayIcon"},
};

DWORD ReadSettingText(SettingKey key, char* out, DWORD size) {
    return GetPrivateProfileStringA(SettingKeys[key].section, SettingKeys[key].name, "", out, size, IniPath);
}

BOOL WriteSettingText(SettingKey key, const char* text) {
    return WritePrivateProfileStringA(SettingKeys[key].section, SettingKeys[key].name, text, IniPath);
}

int32_t ReadLogConsoleSetting(void) {
    char value[16];  // room for "Yes" and more; only the first three characters count
    return ReadSettingText(kSettingLogConsole, value, sizeof value) == 0 || SaysYes(value);
}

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

int ReadFollowSimulatorSetting(void) {
    char value[kValueTextSize];
    return ReadSettingText(kSettingFollowSimulator, value, sizeof value) > 0 && SaysYes(value);
}

int ReadTrayIconSetting(void) {
    char value[kValueTextSize];
    return ReadSettingText(kSettingTrayIcon, value, sizeof value) > 0 && SaysYes(value);
}

uint32_t ReadPollPeriodSetting(char* text, int* outOfRange) {
    text[0] = '\0';
    ReadSettingText(kSettingPollPeriod, text, kValueTextSize);
    text[kValueTextSize - 1] = '\0';
    return ParsePollPeriod(text, outOfRange);
}

uint32_t ReadTimingReportSetting(void) {
    char text[kValueTextSize];
    text[0] = '\0';
    ReadSettingText(kSettingTimingReport, text, sizeof text);
    text[sizeof text - 1] = '\0';
    int outOfRange = 0;
    return ParseTimingReport(text, &outOfRange);
}
