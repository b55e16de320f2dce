// The live table's rows, the candidates' table and the end of a run, in words and as JSON. The
// device's side of a row is the program's own report for it, shown as the log shows it: an axis
// on the centred scale (and as a share of its travel), buttons in hexadecimal, a hat in degrees or
// as a compass point.
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "check/live.h"
#include "feeder/feeder.h"
#include "log/log_line.h"

namespace {

// Treats every control index from kControlX through kControlT as an axis, so the axis controls
// must stay contiguous in index order; IsButtonGroup relies on the same for the four button
// groups.
bool IsAxis(int control) { return control >= kControlX && control <= kControlT; }
bool IsButtonGroup(int control) { return control >= kControlBtns1 && control <= kControlBtns4; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte buffer, so any text longer than 511 characters comes back cut short
// rather than overflowing.
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The size as written in a key: "-2", "4", "F8".
std::string SizeText(const MappingEntry* entry) {
    // A floating entry gets an F before its size, and the size is printed signed, so a size of -2
    // reads "-2" as in the key.
    return entry->floating ? Format("F%d", (int)entry->size) : Format("%d", (int)entry->size);
}

// The order matters: an entry of size 0 is reported before the value's state is looked at, and an
// unknown value shows "-" before any kind is chosen.
std::string RawText(const LiveKey* key) {
    const LiveValue* v = &key->now;
    if (key->entry.size == 0) return "reads nothing";
    if (!v->known) return "-";
    if (v->real) return std::isnan(v->number) ? "NaN" : Format("%.6g", v->number);
    // Button groups show hexadecimal with two digits per byte read, capped at four bytes: a 2-byte
    // read gives "x%04llX", an 8-byte read gives eight digits.
    if (IsButtonGroup(key->control)) {
        int bytes = BytesReadBy(key->entry.size);
        return Format("x%0*llX", 2 * (bytes > 4 ? 4 : bytes), (unsigned long long)v->whole);
    }
    return Format("%lld", (long long)v->whole);
}

// Without a report, as before the first exchange, the device column shows "-".
std::string DeviceText(const LiveKey* key, const DeviceReport* report) {
    if (report == nullptr) return "-";
    DeviceReport copy = *report;  // the accessors take a writable report
    int c = key->control;
    if (IsAxis(c)) {
        int32_t axis = *ReportAxis(&copy, c);
        // Turns the report's axis into the log's centred scale, 16384 minus the axis. For example,
        // 32768 gives -16384 at 0%, 16384 gives 0 at about 50%, and 1 gives 16383 at 100%.
        if (axis == 0) return "0 (no range)";
        // The log's centred scale, and how far along it the axis stands: 0% at -16384, 100% at 16383.
        return Format("%d (%3.0f%%)", (int)(16384 - axis), (double)(32768 - axis) * 100.0 / 32767.0);
    }
    // Counts the bits that are on first. More than six are shown only as a count, so the row stays
    // within its width.
    if (IsButtonGroup(c)) {
        int group = c - kControlBtns1;
        uint32_t bits = *ReportButtons(&copy, group);
        std::string text = Format("x%08X", (unsigned)bits);
        int on = 0;
        for (int b = 0; b < 32; ++b) on += (bits >> b) & 1u;
        if (on == 0) return text + " none on";
        if (on > 6) return text + Format(" %d on", on);
        text += " on:";
        for (int b = 0; b < 32; ++b) {
            // Bit numbers run on across groups: bit 3 of the second group (group 1) is shown as
            // 35.
            if ((bits >> b) & 1u) text += Format(" %d", 32 * group + b);  // counted from 0, as the log's labels
        }
        return text;
    }
    int hat = c - kControlPov1;
    // A four-way hat is read from pov[0], with four bits per hat, so hat 2 is bits 8 to 11. Codes
    // 0 to 3 name a compass point, and any other code is off.
    if (key->fourWay) {
        uint32_t code = (copy.pov[0] >> (4 * hat)) & 0xFu;
        return code < 4 ? kCompassNames[code] : kHatOffText;
    }
    uint32_t pov = copy.pov[hat];
    // Other hats carry hundredths of a degree, so 9000 shows "90.00 deg". Only kHatCentred counts
    // as off.
    return pov == kHatCentred ? std::string(kHatOffText) : Format("%.2f deg", (double)pov / 100.0);
}

std::string RangeText(const LiveKey* key, int highest) {
    if (!key->rangeKnown) return "-";
    if (key->now.real) return Format("%.6g", highest ? key->realHighest : key->realLowest);
    // Button groups leave both range columns empty, while a key with no range yet shows "-".
    if (IsButtonGroup(key->control)) return "";  // the lowest and highest of a bit field say nothing
    return Format("%lld", (long long)(highest ? key->highest : key->lowest));
}

// Within 79 columns, so a row fits the classic console's 80 without wrapping.
const char kRowFormat[] = "%3s %-5s %-6s %-4s %10s  %-22s %9s %9s %s";

void PutJsonString(FILE* out, const std::string& text) {
    fputc('"', out);
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            fprintf(out, "\\%c", c);
        } else if (c < 0x20 || c >= 0x7F) {
            fprintf(out, "\\u%04x", c);  // bytes, not characters: the file's name is shown as it came
        } else {
            fputc(c, out);
        }
    }
    fputc('"', out);
}

// JSON has no NaN or infinity, so those become null. %.17g prints enough digits for a double to
// read back as the same value.
void PutJsonReal(FILE* out, double value) {
    if (std::isfinite(value)) {
        fprintf(out, "%.17g", value);
    } else {
        fputs("null", out);
    }
}

// Rows follow the candidate's kind, and columns its width: 1, 2, 4, and anything else taken as 8.
// The real row names only the 4- and 8-byte widths.
const char* FieldWords(const WatchCandidate* c) {
    static const char* const kWords[3][4] = {
        {"1 byte", "2 bytes", "4 bytes", "8 bytes"},
        {"1 byte signed", "2 bytes signed", "4 bytes signed", "8 bytes signed"},
        {"", "", "F4 (single)", "F8 (double)"},
    };
    int k = c->width == 1 ? 0 : c->width == 2 ? 1 : c->width == 4 ? 2 : 3;
    return kWords[c->kind][k];
}

std::string ValuesText(uint32_t distinct) {
    // A count that has reached kWatchDistinctKept is shown as that number with a "+", since it may
    // stand for more values.
    return distinct >= (uint32_t)kWatchDistinctKept ? Format("%d+", (int)kWatchDistinctKept) : Format("%u", (unsigned)distinct);
}

std::string CandidateEnd(const WatchCandidate* c, int highest) {
    // Real ends use the shortest text that reads back. Width 4 asks for single precision, anything
    // else for double.
    if (c->kind == kWatchReal) return FormatShortestReal(highest ? c->realHighest : c->realLowest, c->width == 4);
    return Format("%lld", (long long)(highest ? c->highest : c->lowest));
}

}  // namespace

const char* LiveKeyName(int control) {
    // An index outside the control table shows "?" instead of reading past ControlKeyNames.
    return control >= 0 && control < kControlCount ? ControlKeyNames[control] : "?";
}

std::string FormatLiveHeading(void) {
    // The heading's last column is empty, so the padding the format leaves is cut off the end.
    std::string heading = Format(kRowFormat, "dev", "key", "offset", "size", "raw", "device gets", "lowest", "highest", "");
    while (!heading.empty() && heading.back() == ' ') heading.pop_back();
    return heading;
}

std::string FormatLiveRow(const LiveKey* key, const DeviceReport* report) {
    // The last column holds "!" only for a key whose raw value lies outside its range. The
    // trailing spaces are trimmed as in the heading.
    std::string row = Format(kRowFormat, Format("%d", key->device).c_str(), LiveKeyName(key->control),
                             Format("%04X", (unsigned)key->entry.sourceOffset).c_str(), SizeText(&key->entry).c_str(),
                             RawText(key).c_str(), DeviceText(key, report).c_str(), RangeText(key, 0).c_str(),
                             RangeText(key, 1).c_str(), LiesOutsideRange(key) ? "!" : "");
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

std::string FormatWatchTable(const std::vector<WatchCandidate>& candidates, size_t most) {
    // No candidates give an empty string rather than a bare heading. Callers check for that and
    // say instead that nothing changed.
    if (candidates.empty()) return "";
    const char format[] = "%-6s %-15s %6s %7s %12s %12s  %s\n";
    std::string table = Format(format, "offset", "field", "values", "changes", "lowest", "highest", "key line for an axis");
    // Shows at most |most| rows, and a closing line counts the rest. Every line ends in a newline,
    // which the frame's body splits on.
    for (size_t i = 0; i < candidates.size() && i < most; ++i) {
        const WatchCandidate* c = &candidates[i];
        table += Format(format, Format("%04X", (unsigned)c->offset).c_str(), FieldWords(c), ValuesText(c->distinct).c_str(),
                        Format("%u", (unsigned)c->changes).c_str(), CandidateEnd(c, 0).c_str(), CandidateEnd(c, 1).c_str(),
                        c->keyLine.c_str());
    }
    if (candidates.size() > most) table += Format("... and %u more\n", (unsigned)(candidates.size() - most));
    return table;
}

void PrintLiveEnd(const LiveRequest* request, const LiveOutcome* outcome, FILE* out) {
    fprintf(out, "\nEnded after %.1f s: %u exchange%s answered.\n", outcome->seconds, (unsigned)outcome->exchanges,
            outcome->exchanges == 1 ? "" : "s");
    // With no exchange, only the reason is given: a simulator that was found but never answered,
    // or none found.
    if (outcome->exchanges == 0) {
        fputs(outcome->simulatorFound ? "The simulator never answered: no value was read.\n"
                                      : "No simulator was found: no value was read.\n",
              out);
        return;
    }
    if (request->watch) {
        std::vector<WatchCandidate> candidates = RankWatchCandidates(&outcome->watch);
        if (candidates.empty()) {
            fprintf(out, "No byte of %04X-%04X changed in %u readings: move the control while --watch runs.\n",
                    (unsigned)request->from, (unsigned)request->to, (unsigned)outcome->watch.samples);
            return;
        }
        fprintf(out, "Fields that changed in %04X-%04X over %u readings, most values first:\n", (unsigned)request->from,
                (unsigned)request->to, (unsigned)outcome->watch.samples);
        fputs(FormatWatchTable(candidates, candidates.size()).c_str(), out);
        return;
    }
    // shownDevice at 0 means no suggestion has been printed yet. Devices start at 1, so the first
    // line brings both the heading and its device's section.
    int shownDevice = 0;
    for (const LiveKey& key : outcome->keys) {
        std::string line = FormatSuggestion(&key, outcome->seconds);
        if (line.empty()) continue;
        if (shownDevice == 0) {
            fprintf(out, "Axes whose seen range differs from their configured ends, as lines for %s (the file "
                         "is not changed):\n",
                    request->shownName.c_str());
        }
        // A [JoystickN] line opens each device's run of suggestions. The keys come grouped by
        // device, ascending, so each section appears once.
        if (key.device != shownDevice) fprintf(out, "[Joystick%d]\n", key.device);
        shownDevice = key.device;
        fprintf(out, "%s\n", line.c_str());
    }
    // Still 0 after the loop means FormatSuggestion gave no line for any key.
    if (shownDevice == 0) fputs("Every axis that moved swept its configured range: no line to suggest.\n", out);
}

void PrintLiveJson(const LiveRequest* request, const LiveOutcome* outcome, FILE* out) {
    fprintf(out, "{\n  \"mode\": \"%s\",\n  \"file\": ", request->watch ? "watch" : "live");
    // An empty shown name, as for --watch without a readable configuration, is written as null.
    if (request->shownName.empty()) {
        fputs("null", out);
    } else {
        PutJsonString(out, request->shownName);
    }
    fprintf(out, ",\n  \"pollPeriod\": %u,\n  \"seconds\": %.1f,\n  \"exchanges\": %u,\n  \"simulatorFound\": %s,\n",
            (unsigned)request->pollPeriod, outcome->seconds, (unsigned)outcome->exchanges,
            outcome->simulatorFound ? "true" : "false");
    fputs("  \"linkErrors\": [", out);
    for (size_t i = 0; i < outcome->linkErrors.size(); ++i) {
        fputs(i == 0 ? "" : ", ", out);
        PutJsonString(out, outcome->linkErrors[i]);
    }
    fputs("],\n", out);
    if (request->watch) {
        fprintf(out, "  \"span\": {\"from\": \"%04X\", \"to\": \"%04X\", \"readings\": %u},\n  \"candidates\": [",
                (unsigned)request->from, (unsigned)request->to, (unsigned)outcome->watch.samples);
        std::vector<WatchCandidate> candidates;
        // Candidates are ranked only after an exchange, so a run that read nothing gives an empty
        // array.
        if (outcome->exchanges != 0) candidates = RankWatchCandidates(&outcome->watch);
        for (size_t i = 0; i < candidates.size(); ++i) {
            const WatchCandidate* c = &candidates[i];
            fprintf(out, "%s\n    {\"offset\": \"%04X\", \"field\": \"%s\", \"values\": %u, \"valuesCapped\": %s, "
                         "\"changes\": %u, \"lowest\": ",
                    i == 0 ? "" : ",", (unsigned)c->offset, FieldWords(c), (unsigned)c->distinct,
                    c->distinct >= (uint32_t)kWatchDistinctKept ? "true" : "false", (unsigned)c->changes);
            if (c->kind == kWatchReal) {
                PutJsonReal(out, c->realLowest);
                fputs(", \"highest\": ", out);
                PutJsonReal(out, c->realHighest);
            } else {
                fprintf(out, "%lld, \"highest\": %lld", (long long)c->lowest, (long long)c->highest);
            }
            fputs(", \"keyLine\": ", out);
            PutJsonString(out, c->keyLine);
            fputc('}', out);
        }
        // An empty array closes on its own line, "[]". A filled one puts its closing bracket on a
        // new line.
        fputs(candidates.empty() ? "]\n}\n" : "\n  ]\n}\n", out);
        return;
    }
    fputs("  \"keys\": [", out);
    for (size_t i = 0; i < outcome->keys.size(); ++i) {
        const LiveKey* key = &outcome->keys[i];
        // Reports are indexed by device number, 1 up, and left out as null until the first
        // exchange.
        const DeviceReport* report = outcome->exchanges != 0 ? &outcome->reports[(size_t)key->device] : nullptr;
        fprintf(out, "%s\n    {\"device\": %d, \"key\": \"%s\", \"offset\": \"%04X\", \"size\": \"%s\", \"raw\": ",
                i == 0 ? "" : ",", key->device, LiveKeyName(key->control), (unsigned)key->entry.sourceOffset,
                SizeText(&key->entry).c_str());
        if (!key->now.known) {
            fputs("null", out);
        } else if (key->now.real) {
            PutJsonReal(out, key->now.number);
        } else {
            fprintf(out, "%lld", (long long)key->now.whole);
        }
        fputs(", \"deviceGets\": ", out);
        PutJsonString(out, DeviceText(key, report));
        fputs(", \"lowest\": ", out);
        if (!key->rangeKnown) {
            fputs("null, \"highest\": null", out);
        } else if (key->now.real || key->entry.floating) {
            PutJsonReal(out, key->realLowest);
            fputs(", \"highest\": ", out);
            PutJsonReal(out, key->realHighest);
        } else {
            fprintf(out, "%lld, \"highest\": %lld", (long long)key->lowest, (long long)key->highest);
        }
        fprintf(out, ", \"outsideRange\": %s, \"suggestion\": ", LiesOutsideRange(key) ? "true" : "false");
        std::string line = FormatSuggestion(key, outcome->seconds);
        if (line.empty()) {
            fputs("null", out);
        } else {
            PutJsonString(out, line);
        }
        fputc('}', out);
    }
    // Closes the keys array as the candidates array is closed above.
    fputs(outcome->keys.empty() ? "]\n}\n" : "\n  ]\n}\n", out);
}
