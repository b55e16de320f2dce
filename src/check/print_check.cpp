// The findings, printed: a text for people and JSON for other tools, both from one CheckResult
// and in one order, so they never tell different stories. Only 7-bit ASCII is printed: a byte
// outside it in the file is shown escaped, so the output reads the same in any console.
#include <cmath>
#include <string>

#include "check/check.h"
#include "check/explain.h"
#include "log/log.h"
#include "log/log_line.h"
#include "simlink/simlink.h"

namespace {

// Indexed directly by a row's verdict and walked from kVerdictUsed to kVerdictIgnored by the count
// loops, so the five names must stay in the order of those verdict values; the text and the JSON
// both take their verdict words from here.
const char* const kVerdictNames[] = {"used", "adjusted", "reads nothing", "skipped", "ignored"};

// Only 0x20 through 0x7E count: tab, newline and every byte from 0x80 up are escaped by PutText
// and PutJsonString.
int IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Writes |text| with every byte outside printable ASCII as \xNN. The bytes between escapes go out
// a run at a time: a hostile file gives tens of thousands of warnings, each of a hundred characters.
void PutText(FILE* out, const std::string& text) {
    const unsigned char* p = (const unsigned char*)text.c_str();
    // The terminating NUL is not printable, so the inner scan always stops on it and a run never
    // passes the end of the string.
    while (*p != '\0') {
        size_t run = 0;
        while (IsPrintable(p[run])) ++run;
        fwrite(p, 1, run, out);
        p += run;
        // A byte such as 0xE9 goes out as the four characters \xE9, which is why TextWidth counts
        // 4 for it.
        if (*p != '\0') fprintf(out, "\\x%02X", *p++);
    }
}

// The width |text| takes when put by PutText.
int TextWidth(const std::string& text) {
    int width = 0;
    // Mirrors PutText byte for byte, so the padding in PutPadded lines up even for escaped text:
    // "a\tb" is 1 + 4 + 1 = 6 wide.
    for (unsigned char c : text) width += IsPrintable(c) ? 1 : 4;
    return width;
}

// Pads the column to |width| after the text. A text that fills or overflows its column gets two
// spaces instead, so the next column never touches it: an 11-character key in the 11-wide key
// column is followed by exactly "  ".
void PutPadded(FILE* out, const std::string& text, int width) {
    PutText(out, text);
    int used = TextWidth(text);
    for (int i = used; i < width; ++i) fputc(' ', out);
    if (used >= width) fputs("  ", out);
}

// A device is listed if its [JoystickN] section was seen (a nonzero section line) or any key row
// belongs to it; device numbers run from 1 and index sectionLine directly.
int DeviceShown(const CheckResult* result, int device) {
    if (result->sectionLine[device] != 0) return 1;
    for (const KeyRow& row : result->rows) {
        if (row.device == device) return 1;
    }
    return 0;
}

// Bit device-1 of configuredMask: a mask of 0b101 feeds devices 1 and 3.
int DeviceFed(const CheckResult* result, int device) { return (result->configuredMask >> (device - 1)) & 1u; }

const int kKeyWidth = 11;
const int kWrittenWidth = 28;
// Only the first nine spaces are ever printed (the "%.9s" in PrintRow). That matches the nine
// columns of the "  %5d  " line prefix, and the two spaces after it indent the follow-up lines two
// columns into the key column.
const char kIndent[] = "                 ";  // under the key column: 2 + 5 + 2 + ... see PrintRow

void PrintRow(const KeyRow* row, FILE* out) {
    // A row with no file line (zero or less) gets "-" in the same nine columns ("      -  "), so
    // the key column stays aligned.
    if (row->line > 0) {
        fprintf(out, "  %5d  ", row->line);
    } else {
        fputs("      -  ", out);
    }
    PutPadded(out, row->key, kKeyWidth);
    PutPadded(out, row->written, kWrittenWidth);
    // Verdict names are fixed ASCII, so they go out unescaped and need no padding as the last
    // column.
    fputs(kVerdictNames[row->verdict], out);
    if (!row->why.empty()) {
        fputs(": ", out);
        PutText(out, row->why);
    }
    fputc('\n', out);
    // The row's meaning and its fix text each get their own indented line, and each only when it
    // is non-empty.
    if (!row->means.empty()) {
        fprintf(out, "%.9s  ", kIndent);
        PutText(out, row->means);
        fputc('\n', out);
    }
    if (!row->fix.empty()) {
        fprintf(out, "%.9s  fix: ", kIndent);
        PutText(out, row->fix);
        fputc('\n', out);
    }
}

void PrintDevice(const CheckResult* result, int device, FILE* out) {
    fprintf(out, "[Joystick%d]", device);
    // The section line is shown only when the section was seen; a device listed for its rows alone
    // prints just "[JoystickN]: device N".
    if (result->sectionLine[device] != 0) fprintf(out, ", line %d", result->sectionLine[device]);
    fprintf(out, ": device %d", device);
    if (DeviceFed(result, device)) {
        // Bit device-1 of povSwitchMask picks the hat kind: set means 4-way, clear means
        // continuous.
        fprintf(out, ", %s hats\n", (result->povSwitchMask >> (device - 1)) & 1u ? "4-way" : "continuous");
    } else {
        fputs(", not fed: no key of its section is used\n", out);
    }
    // "   line  " is nine wide like the row prefix, and the %-*s widths are the ones PutPadded
    // uses, so each heading sits over its column.
    fprintf(out, "   line  %-*s%-*sverdict\n", kKeyWidth, "key", kWrittenWidth, "as written");
    int any = 0;
    for (const KeyRow& row : result->rows) {
        if (row.device != device) continue;
        PrintRow(&row, out);
        any = 1;
    }
    if (!any) fputs("      (no keys)\n", out);
    fputc('\n', out);
}

void PrintLogging(const CheckResult* result, FILE* out) {
    fputs("  [Logging]: log and console ", out);
    // An empty LogConsole text means the key was not written, and logging and the console are then
    // reported as on.
    if (result->logConsole.empty()) {
        fputs("on (LogConsole not set)", out);
    } else {
        fprintf(out, "%s (LogConsole=", result->logConsoleOn ? "on" : "off");
        PutText(out, result->logConsole);
        fputc(')', out);
    }
    if (result->consolePlaceKnown) {
        // The width and height are taken as unsigned differences before the cast, so right - left
        // wraps rather than overflowing a signed int: left 100 and right 900 give a width of 800.
        fprintf(out, "; console window at %d,%d, %d x %d", (int)result->consoleLeft, (int)result->consoleTop,
                (int)((uint32_t)result->consoleRight - (uint32_t)result->consoleLeft),
                (int)((uint32_t)result->consoleBottom - (uint32_t)result->consoleTop));
    } else if (!result->consoleWindow.empty()) {
        fputs("; console window placed by Windows: ConsoleWindow=", out);
        PutText(out, result->consoleWindow);
        // The ConsoleWindow text was present but gave no place; the flag chooses between a
        // rectangle without area and too few numbers.
        fputs(result->consolePlaceWithoutArea ? " has no area" : " holds fewer than four numbers", out);
    } else {
        fputs("; console window placed by Windows", out);
    }
    fputc('\n', out);
}

// Whether the summary and the JSON say key |key| of [Options]: a key whose row does not say it
// unset is said only where it is written, so the report of a file without it reads as before the
// key existed.
bool OptionSaid(const CheckResult* result, int key) {
    // Only [Options] keys qualify, and of those only keys whose words report the unset case, or
    // keys actually written in the file.
    return SettingKeys[key].section == kOptionsSection &&
           (SettingKeys[key].words.saidUnset || !result->options[key].text.empty());
}

// Printed only for a file with [Options], so the report of a file without it says nothing of
// options: each key its row's words, "; " between them.
void PrintOptions(const CheckResult* result, FILE* out) {
    fputs("  [Options]: ", out);
    int any = 0;
    for (int key = 0; key < kSettingCount; ++key) {
        if (!OptionSaid(result, key)) continue;
        const SettingRow* row = &SettingKeys[key];
        const SettingInEffect* option = &result->options[key];
        if (any) fputs("; ", out);
        any = 1;
        // A yes/no key prints its on or off word. Any other key prints its off word for a value of
        // 0 when one exists, and otherwise formats the value into its on words.
        if (row->kind == kSettingYesNo) {
            fputs(option->value ? row->words.on : row->words.off, out);
        } else if (option->value == 0 && row->words.off != nullptr) {
            fputs(row->words.off, out);
        } else {
            fputs(FormatText(row->words.on, (unsigned)option->value).c_str(), out);
        }
        if (option->text.empty()) {
            fprintf(out, " (%s not set)", row->name);
        } else {
            fprintf(out, " (%s=", row->name);
            PutText(out, option->text);
            fputc(')', out);
        }
        // The poll period alone carries the timer note, and only when the timer's resolution is
        // raised.
        if (key == kSettingPollPeriod && result->timerResolutionRaised) {
            fputs(", with the system timer's resolution raised while it runs", out);
        }
    }
    fputc('\n', out);
}

// --- the driver's section ---

// The checker's name of a status, in the text's status line and the JSON's "status".
const char* DeviceStatusName(int status) { return WordsForDeviceStatus(status)->named; }

// "X Y R", or "none".
std::string AxisList(uint8_t axes) {
    std::string list;
    // The bit tested is the control's own constant, not an offset from kControlX; names come from
    // ControlKeyNames in control order, and no axis at all gives "none".
    for (int c = kControlX; c <= kControlT; ++c) {
        if (!((axes >> c) & 1u)) continue;
        if (!list.empty()) list += ' ';
        list += ControlKeyNames[c];
    }
    return list.empty() ? "none" : list;
}

// What the device has, as far as the library tells: "axes X Y, 40 buttons, 2 continuous hats, 4
// 4-way hats".
std::string CapabilityText(const JoystickCapabilities* c) {
    // A capability part is added only when its kKnow bit is set. Parts are joined with ", " and
    // counts are pluralised unless exactly 1: 40 buttons gives "40 buttons", 1 gives "1 button".
    if (c->known == 0) return "the library cannot tell its axes, buttons and hats";
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    auto count = [](int32_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    if (c->known & kKnowAxes) add("axes " + AxisList(c->axes));
    if (c->known & kKnowButtons) add(count(c->buttons, "button"));
    if (c->known & kKnowContinuousHats) add(count(c->continuousHats, "continuous hat"));
    if (c->known & kKnowFourWayHats) add(count(c->fourWayHats, "4-way hat"));
    return text;
}

// A device held by the program that reads the file checked: what the status is to it, in the
// text's status line and the JSON's "status".
const char kFedByProgram[] = "fed by the running Quillmere";

// The device's status line after "device N: ".
std::string StatusText(const DriverDeviceReport* d) {
    // A device held by the program under check is reported that way whatever its status, with the
    // owning process and the capabilities.
    if (d->fedByProgram) {
        return std::string(kFedByProgram) + " (process " + std::to_string(d->ownerPid) + "); " +
               CapabilityText(&d->capabilities);
    }
    const DeviceStatusWords* words = WordsForDeviceStatus(d->status);
    // For a busy device with a known owner process the status line names the owner; an empty owner
    // name is passed as null, so the owner text relies on the pid and ownerError.
    if (d->status == kDeviceBusy && d->ownerPid > 0) {
        // Who holds it, in the program's words for its log line.
        char owner[kLogTextSize];
        FormatOwnerText(owner, sizeof owner, d->ownerPid, d->ownerName.empty() ? nullptr : d->ownerName.c_str(),
                        d->ownerError);
        return std::string(owner) + ": " + words->advice;
    }
    // Only a free device carries its capabilities in the status line itself; the other statuses
    // print their advice or, without advice, the raw status number.
    if (d->status == kDeviceFree) return std::string(words->named) + "; " + CapabilityText(&d->capabilities);
    if (words->advice != nullptr) return std::string(words->named) + ": " + words->advice;
    return std::string(words->named) + " (" + std::to_string(d->status) + ")";
}

void PrintDriver(const DriverReport* driver, FILE* out) {
    fputs("Driver\n", out);
    // When the driver was not asked, or is not enabled, the section ends there with its blank
    // line, and no device is listed.
    if (!driver->asked) {
        fputs("  not asked: ", out);
        PutText(out, driver->notAsked);
        fputs("\n\n", out);
        return;
    }
    if (!driver->enabled) {
        fputs("  the driver is not enabled: Quillmere feeds no device (enable it in the driver's configuration tool)\n\n",
              out);
        return;
    }
    if (driver->versionsKnown) {
        // Matching versions are printed as two numbers; a mismatch is worded by
        // FormatDriverVersionsText.
        if (driver->versionsMatch) {
            fprintf(out, "  " DRIVER_LIBRARY_NAME " version 0x%04X, the driver 0x%04X\n", (unsigned)driver->libraryVersion,
                    (unsigned)driver->driverVersion);
        } else {
            char text[kLogTextSize];
            FormatDriverVersionsText(text, sizeof text, driver->libraryVersion, driver->driverVersion);
            fprintf(out, "  %s\n", text);
        }
    }
    for (const DriverDeviceReport& d : driver->devices) {
        fprintf(out, "  device %d: ", d.device);
        PutText(out, StatusText(&d));
        fputc('\n', out);
        // Capabilities get their own line only where StatusText did not already print them (not
        // free, not fed by the program) and not for a missing device, and only when something is
        // known.
        if (d.status != kDeviceFree && d.status != kDeviceMissing && !d.fedByProgram && d.capabilities.known != 0) fprintf(out, "    %s\n", CapabilityText(&d.capabilities).c_str());
        for (const std::string& finding : d.findings) {
            fputs("    ", out);
            PutText(out, finding);
            fputc('\n', out);
        }
    }
    fputc('\n', out);
}

void PrintSummary(const CheckResult* result, FILE* out) {
    fputs("Summary\n  devices fed: ", out);
    int any = 0;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!DeviceFed(result, d)) continue;
        // A device appears only if fed; the count is pluralised, so 1 gives "1 control reading".
        fprintf(out, "%s%d (%d control%s reading)", any ? ", " : "", d, result->controlsReading[d],
                result->controlsReading[d] == 1 ? "" : "s");
        any = 1;
    }
    fputs(any ? "\n" : "none\n", out);
    // The request bytes are shown against the fixed kLinkViewSize so the reader sees how full the
    // request block is.
    fprintf(out, "  reads per exchange: %u, taking %u of the request block's %d bytes\n", (unsigned)result->reads,
            (unsigned)result->requestBytes, (int)kLinkViewSize);
    PrintLogging(result, out);
    if (result->optionsShown) PrintOptions(result, out);
    fputs("  keys:", out);
    // Every verdict is printed, zero counts included, in kVerdictNames order with a comma before
    // all but the first.
    for (int v = kVerdictUsed; v <= kVerdictIgnored; ++v) {
        fprintf(out, "%s %d %s", v == kVerdictUsed ? "" : ",", result->counts[v], kVerdictNames[v]);
    }
    fprintf(out, "; %d warning%s\n", (int)result->warnings.size(), result->warnings.size() == 1 ? "" : "s");
    // A zero configuredMask means no device is fed, and the summary says so outright.
    if (result->configuredMask == 0) fputs("  no device section yields a control: Quillmere feeds nothing\n", out);
    fprintf(out, "  exit code %d\n", result->exitCode);
}

// JSON strings: quotes and backslashes escaped, every byte outside printable ASCII as \u00NN.
void PutJsonString(FILE* out, const std::string& text) {
    fputc('"', out);
    const unsigned char* p = (const unsigned char*)text.c_str();
    while (*p != '\0') {
        size_t run = 0;
        while (IsPrintable(p[run]) && p[run] != '"' && p[run] != '\\') ++run;
        fwrite(p, 1, run, out);
        p += run;
        if (*p == '"' || *p == '\\') {
            fputc('\\', out);
            fputc(*p++, out);
        } else if (*p != '\0') {
            fprintf(out, "\\u%04X", *p++);
        }
    }
    fputc('"', out);
}

void PutJsonField(FILE* out, const char* name, const std::string& text) {
    fprintf(out, "\"%s\": ", name);
    PutJsonString(out, text);
}

void PutJsonLine(FILE* out, int line) {
    // The JSON writes null where the text writes "-": a line of zero or less.
    if (line > 0) {
        fprintf(out, "\"line\": %d", line);
    } else {
        fputs("\"line\": null", out);
    }
}

void PrintJsonRow(const KeyRow* row, FILE* out) {
    fputs("        {", out);
    PutJsonLine(out, row->line);
    fputs(", ", out);
    PutJsonField(out, "key", row->key);
    fputs(", ", out);
    PutJsonField(out, "written", row->written);
    fputs(", ", out);
    PutJsonField(out, "verdict", kVerdictNames[row->verdict]);
    fputs(", ", out);
    PutJsonField(out, "why", row->why);
    fputs(", ", out);
    PutJsonField(out, "means", row->means);
    fputs(", ", out);
    PutJsonField(out, "fix", row->fix);
    // The parsed entry is given only for rows that name a control and were neither ignored nor
    // skipped.
    if (row->control >= 0 && row->verdict != kVerdictIgnored && row->verdict != kVerdictSkipped) {
        const MappingEntry* e = &row->entry;
        if (e->floating) {
            // The real fields in full precision; an infinity, which JSON has no number for, as text.
            fprintf(out, ", \"entry\": {\"offset\": %u, \"size\": \"F%d\"", (unsigned)e->sourceOffset, (int)e->size);
            const char* names[3] = {"initial", "first", "second"};
            double values[3] = {e->realInitial, e->realFirstEnd, e->realSecondEnd};
            for (int k = 0; k < 3; ++k) {
                if (std::isinf(values[k])) {
                    fprintf(out, ", \"%s\": \"%s\"", names[k], values[k] < 0 ? "-inf" : "inf");
                } else {
                    // %.17g prints enough digits for the double to read back to the same value.
                    fprintf(out, ", \"%s\": %.17g", names[k], values[k]);
                }
            }
            fputc('}', out);
        } else {
            fprintf(out, ", \"entry\": {\"offset\": %u, \"size\": %d, \"initial\": %d, \"first\": %d, \"second\": %d}",
                    (unsigned)e->sourceOffset, (int)e->size, (int)e->initialValue, (int)e->firstRangeEnd,
                    (int)e->secondRangeEnd);
        }
    }
    fputc('}', out);
}

// The driver's member, "driver": one line when it was not asked or not enabled; otherwise a line
// for each device between the member's first and last line.
void PrintJsonDriver(const DriverReport* driver, FILE* out) {
    // Every exit writes "},\n", because exitCode is always printed after this member.
    fputs("  \"driver\": {", out);
    if (!driver->asked) {
        fputs("\"asked\": false, ", out);
        PutJsonField(out, "notAsked", driver->notAsked);
        fputs("},\n", out);
        return;
    }
    fprintf(out, "\"asked\": true, \"enabled\": %s", driver->enabled ? "true" : "false");
    if (!driver->enabled) {
        fputs("},\n", out);
        return;
    }
    if (driver->versionsKnown) {
        fprintf(out, ", \"versions\": {\"library\": \"0x%04X\", \"driver\": \"0x%04X\", \"match\": %s}",
                (unsigned)driver->libraryVersion, (unsigned)driver->driverVersion,
                driver->versionsMatch ? "true" : "false");
    } else {
        fputs(", \"versions\": null", out);
    }
    fputs(", \"devices\": [", out);
    for (const DriverDeviceReport& d : driver->devices) {
        // The comma goes before every device but the first, found by comparing addresses with
        // devices.front().
        fprintf(out, "%s\n    {\"device\": %d, \"status\": \"%s\", \"owner\": ", &d == &driver->devices.front() ? "" : ",",
                d.device, d.fedByProgram ? kFedByProgram : DeviceStatusName(d.status));
        // The owner is an object only for a positive pid; without a name it carries the numeric
        // ownerError in its place.
        if (d.ownerPid > 0) {
            fprintf(out, "{\"pid\": %d, \"name\": ", (int)d.ownerPid);
            if (d.ownerName.empty()) {
                fprintf(out, "null, \"error\": %u}", (unsigned)d.ownerError);
            } else {
                PutJsonString(out, d.ownerName);
                fputc('}', out);
            }
        } else {
            fputs("null", out);
        }
        const JoystickCapabilities* c = &d.capabilities;
        // Each capability is null in the JSON when its kKnow bit is clear, where the text instead
        // leaves it out.
        if (c->known & kKnowAxes) {
            fputs(", \"axes\": [", out);
            int first = 1;
            for (int a = kControlX; a <= kControlT; ++a) {
                if (!((c->axes >> a) & 1u)) continue;
                fprintf(out, "%s\"%s\"", first ? "" : ", ", ControlKeyNames[a]);
                first = 0;
            }
            fputc(']', out);
        } else {
            fputs(", \"axes\": null", out);
        }
        const struct {
            const char* name;
            int part;
            int32_t value;
        } counts[] = {{"buttons", kKnowButtons, c->buttons},
                      {"continuousHats", kKnowContinuousHats, c->continuousHats},
                      {"fourWayHats", kKnowFourWayHats, c->fourWayHats}};
        for (const auto& count : counts) {
            if (c->known & count.part) {
                fprintf(out, ", \"%s\": %d", count.name, (int)count.value);
            } else {
                fprintf(out, ", \"%s\": null", count.name);
            }
        }
        fputs(", \"findings\": [", out);
        for (const std::string& finding : d.findings) {
            if (&finding != &d.findings.front()) fputs(", ", out);
            PutJsonString(out, finding);
        }
        fputs("]}", out);
    }
    // An empty device list closes on the same line as its "[".
    fputs(driver->devices.empty() ? "]},\n" : "\n  ]},\n", out);
}

}  // namespace

const char* VerdictName(int verdict) { return kVerdictNames[verdict]; }

void PrintCheckText(const CheckResult* result, const char* shownName, FILE* out) {
    // An unreadable file gives a single line with the problem and nothing else.
    if (!result->readable) {
        fputs("quillmere-check: cannot read ", out);
        PutText(out, shownName);
        fprintf(out, ": %s\n", result->problem.c_str());
        return;
    }
    fputs("Checking ", out);
    PutText(out, shownName);
    fputs("\n", out);
    // Only a utf16 value of 1 adds the note. The sections then follow in a fixed order: devices,
    // warnings, driver, summary.
    if (result->utf16 == 1) {
        fputs("  the file is UTF-16 text (it begins with the little-endian byte-order mark): Windows' profile\n"
              "  calls read it as text, so Quillmere reads it as shown here, and writes [Logging] back in UTF-16\n", out);
    }
    fputs("\n", out);
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (DeviceShown(result, d)) PrintDevice(result, d, out);
    }
    fputs("Warnings\n", out);
    for (const Warning& w : result->warnings) {
        if (w.line > 0) {
            fprintf(out, "  line %d: ", w.line);
        } else {
            fputs("  ", out);
        }
        PutText(out, w.text);
        fputc('\n', out);
    }
    if (result->warnings.empty()) fputs("  none\n", out);
    fputc('\n', out);
    PrintDriver(&result->driver, out);
    PrintSummary(result, out);
}

void PrintCheckJson(const CheckResult* result, const char* shownName, FILE* out) {
    fputs("{\n  ", out);
    // The file name and encoding come before "readable", so even the report of an unreadable file
    // carries them.
    PutJsonField(out, "file", shownName);
    if (result->utf16 == 1) fputs(",\n  \"encoding\": \"UTF-16LE\"", out);
    if (!result->readable) {
        fputs(",\n  \"readable\": false,\n  ", out);
        PutJsonField(out, "problem", result->problem);
        fprintf(out, ",\n  \"exitCode\": %d\n}\n", result->exitCode);
        return;
    }
    fputs(",\n  \"readable\": true,\n  \"devices\": [", out);
    int firstDevice = 1;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!DeviceShown(result, d)) continue;
        fprintf(out, "%s\n    {\"device\": %d, ", firstDevice ? "" : ",", d);
        PutJsonLine(out, result->sectionLine[d]);
        fprintf(out, ", \"fed\": %s, \"hats\": \"%s\", \"keys\": [", DeviceFed(result, d) ? "true" : "false",
                (result->povSwitchMask >> (d - 1)) & 1u ? "4-way" : "continuous");
        int firstRow = 1;
        for (const KeyRow& row : result->rows) {
            if (row.device != d) continue;
            fputs(firstRow ? "\n" : ",\n", out);
            PrintJsonRow(&row, out);
            firstRow = 0;
        }
        // A device without rows closes its empty keys array on the same line.
        fputs(firstRow ? "]}" : "\n      ]}", out);
        firstDevice = 0;
    }
    // The devices array is closed on its own line only when some device was listed; the warnings
    // array follows the same rule below.
    fputs(firstDevice ? "],\n  \"warnings\": [" : "\n  ],\n  \"warnings\": [", out);
    for (const Warning& w : result->warnings) {
        fputs(&w == &result->warnings.front() ? "\n    {" : ",\n    {", out);
        PutJsonLine(out, w.line);
        fputs(", ", out);
        PutJsonField(out, "text", w.text);
        fputc('}', out);
    }
    fputs(result->warnings.empty() ? "],\n" : "\n  ],\n", out);
    // Every warning is listed now; the field stays for the tools that read it.
    fputs("  \"warningsLeftOut\": 0,\n  \"summary\": {\n    \"devicesFed\": [", out);
    int any = 0;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!DeviceFed(result, d)) continue;
        fprintf(out, "%s{\"device\": %d, \"controlsReading\": %d}", any ? ", " : "", d, result->controlsReading[d]);
        any = 1;
    }
    fprintf(out, "],\n    \"readsPerExchange\": %u,\n    \"requestBytes\": %u,\n    \"viewBytes\": %d,\n",
            (unsigned)result->reads, (unsigned)result->requestBytes, (int)kLinkViewSize);
    fputs("    \"logging\": {", out);
    PutJsonLine(out, result->loggingLine);
    fputs(", ", out);
    PutJsonField(out, "logConsole", result->logConsole);
    fprintf(out, ", \"logAndConsoleOn\": %s, ", result->logConsoleOn ? "true" : "false");
    PutJsonField(out, "consoleWindow", result->consoleWindow);
    if (result->consolePlaceKnown) {
        // Both branches close the logging object, so options, when present, start a new member
        // after it.
        fprintf(out, ", \"consolePlace\": {\"left\": %d, \"top\": %d, \"right\": %d, \"bottom\": %d}}",
                (int)result->consoleLeft, (int)result->consoleTop, (int)result->consoleRight,
                (int)result->consoleBottom);
    } else {
        fputs(", \"consolePlace\": null}", out);
    }
    if (result->optionsShown) {
        fputs(",\n    \"options\": {", out);
        PutJsonLine(out, result->optionsLine);
        for (int key = 0; key < kSettingCount; ++key) {
            if (!OptionSaid(result, key)) continue;
            const SettingRow* row = &SettingKeys[key];
            const SettingInEffect* option = &result->options[key];
            fputs(", ", out);
            // The JSON names of the text and value members come from the key's row words, and the
            // value is a boolean for yes/no keys and an unsigned number otherwise.
            PutJsonField(out, row->words.jsonText, option->text);
            if (row->kind == kSettingYesNo) {
                fprintf(out, ", \"%s\": %s", row->words.jsonValue, option->value ? "true" : "false");
            } else {
                fprintf(out, ", \"%s\": %u", row->words.jsonValue, (unsigned)option->value);
            }
            if (key == kSettingPollPeriod) {
                fprintf(out, ", \"timerResolutionRaised\": %s", result->timerResolutionRaised ? "true" : "false");
            }
        }
        fputc('}', out);
    }
    fputs(",\n    \"keys\": {", out);
    for (int v = kVerdictUsed; v <= kVerdictIgnored; ++v) {
        // The verdict names, spaces included, serve as the member names of the key counts.
        fprintf(out, "%s\"%s\": %d", v == kVerdictUsed ? "" : ", ", kVerdictNames[v], result->counts[v]);
    }
    fputs("}\n  },\n", out);
    PrintJsonDriver(&result->driver, out);
    fprintf(out, "  \"exitCode\": %d\n}\n", result->exitCode);
}
