// The scan of a configuration file's lines. The program never sees lines, only what its profile
// reads return; the scan lays the file out the way those reads do so that each finding can name
// its line, and so that what no read ever asks for (other sections, other keys, a second copy)
// can be found at all. It decides nothing about values: that is the loader's work.
#include <cstring>

#include "check/check.h"

namespace {

int IsProfileSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Copies text[begin, end) trimmed of white space into |out| (|size| bytes), cut to fit.
void CopyTrimmed(const char* begin, const char* end, char* out, size_t size) {
    while (begin < end && IsProfileSpace(*begin)) ++begin;
    while (end > begin && IsProfileSpace(end[-1])) --end;
    size_t n = (size_t)(end - begin);
    if (n > size - 1) n = size - 1;
    memcpy(out, begin, n);
    out[n] = '\0';
}

// Which of the program's sections |name| is, as a profile read matches names: without regard to
// case, the device sections named exactly as the loader names them.
int SectionDevice(const char* name) {
    if (SameNameIgnoringCase(name, kLoggingSection)) return kCheckLoggingSection;
    if (SameNameIgnoringCase(name, kOptionsSection)) return kCheckOptionsSection;
    for (int d = 1; d <= kDeviceCount; ++d) {
        char section[kSectionNameSize];
        FormatDeviceSection(section, sizeof section, d);
        if (SameNameIgnoringCase(name, section)) return d;
    }
    return kCheckUnreadSection;
}

void AddSection(FileScan* scan, int line, const char* text, const char* end) {
    if (scan->sectionCount == kCheckMaxSections) {
        scan->cut = 1;
        return;
    }
    ScannedSection* s = &scan->sections[scan->sectionCount];
    const char* close = (const char*)memchr(text + 1, ']', (size_t)(end - text - 1));
    CopyTrimmed(text + 1, close != nullptr ? close : end, s->name, sizeof s->name);
    if (memchr(text, '\0', (size_t)((close != nullptr ? close : end) - text)) != nullptr) {
        s->name[0] = '\0';  // a name with a NUL in it is one no read can ask for
    }
    s->line = line;
    s->device = SectionDevice(s->name);
    s->first = scan->sectionCount;
    for (int i = 0; i < scan->sectionCount; ++i) {
        if (SameNameIgnoringCase(scan->sections[i].name, s->name)) {
            s->first = i;
            break;
        }
    }
    scan->sectionCount += 1;
}

void AddKey(FileScan* scan, int line, const char* text, const char* end) {
    if (scan->keyCount == kCheckMaxKeys) {
        scan->cut = 1;
        return;
    }
    ScannedKey* k = &scan->keys[scan->keyCount];
    const char* equals = (const char*)memchr(text, '=', (size_t)(end - text));
    CopyTrimmed(text, equals != nullptr ? equals : end, k->name, sizeof k->name);
    // A NUL inside a name makes it a name no read can ask for: keep it from matching any.
    if (memchr(text, '\0', (size_t)((equals != nullptr ? equals : end) - text)) != nullptr) {
        k->name[0] = '\0';
    }
    k->value[0] = '\0';
    if (equals != nullptr) {
        CopyTrimmed(equals + 1, end, k->value, sizeof k->value);
        size_t n = strlen(k->value);
        // One pair of matching quotes around a value is not part of it.
        if (n >= 2 && (k->value[0] == '"' || k->value[0] == '\'') && k->value[n - 1] == k->value[0]) {
            memmove(k->value, k->value + 1, n - 2);
            k->value[n - 2] = '\0';
        }
    }
    k->line = line;
    k->hasEquals = equals != nullptr;
    k->section = scan->sectionCount - 1;
    // A key after a section the scan could not keep belongs to no section it knows.
    if (scan->cut && scan->sectionCount == kCheckMaxSections) k->section = -1;
    scan->keyCount += 1;
}

void ScanLine(FileScan* scan, int line, char* text, size_t length) {
    const char* end = text + length;
    const char* p = text;
    while (p < end && IsProfileSpace(*p)) ++p;
    if (p == end || *p == ';') return;
    if (*p == '[') {
        AddSection(scan, line, p, end);
    } else {
        AddKey(scan, line, p, end);
    }
}

}  // namespace

int ScanFile(const char* path, FileScan* scan) {
    memset(scan, 0, sizeof *scan);
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return 0;
    static char text[kCheckLineSize];
    size_t length = 0;
    int line = 1;
    int c;
    while ((c = fgetc(file)) != EOF) {
        if (c != '\n') {
            if (length < sizeof text) text[length++] = (char)c;
            continue;
        }
        // The byte-order mark stays in the first line, as the profile reads leave it there.
        if (line == 1) scan->byteOrderMark = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0;
        ScanLine(scan, line++, text, length);
        length = 0;
    }
    if (length > 0) {
        if (line == 1) scan->byteOrderMark = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0;
        ScanLine(scan, line++, text, length);
    }
    scan->lineCount = line - 1;
    fclose(file);
    return 1;
}

int SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return 0;
        if (x == '\0') return 1;
    }
}
