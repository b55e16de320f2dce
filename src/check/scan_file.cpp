// The scan of a configuration file's lines. The program never sees lines, only what its profile
// reads return; the scan lays the file out the way those reads do so that each finding can name
// its line, and so that what no read ever asks for (other sections, other keys, a second copy)
// can be found at all. It decides nothing about values: that is the loader's work.
#include <cstdint>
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

// The section the keys below belong to while scanning: an index into the sections, -1 before
// any section, kDroppedSection under a section the scan did not keep.
const int kDroppedSection = -2;
int CurrentSection;

void NoteNotKept(FileScan* scan, int line) {
    if (!scan->cut) scan->cutLine = line;
    scan->cut = 1;
    scan->linesNotKept += 1;
}

// The first kept section of each name, by its name's hash: a hostile file holds hundreds of
// sections, and looking each new one up among all before it made the scan quadratic. Open
// addressing in twice the sections' room, so every probe meets an empty slot soon.
const uint32_t kSectionSlots = 2 * kCheckMaxSections;
static_assert((kSectionSlots & (kSectionSlots - 1)) == 0, "a power of two, for the mask");
int16_t SectionSlot[kSectionSlots];  // a kept section's index + 1; 0 for an empty slot

// FNV-1a over the name with ASCII letters in upper case, the way the names are compared.
uint32_t NameHash(const char* name) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = (const unsigned char*)name; *p != '\0'; ++p) {
        unsigned char c = *p >= 'a' && *p <= 'z' ? (unsigned char)(*p - 32) : *p;
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// The first section of |name| the scan kept, or -1; |slot| is left at where it is or goes.
int FindSection(const FileScan* scan, const char* name, uint32_t* slot) {
    uint32_t i = NameHash(name) & (kSectionSlots - 1);
    for (; SectionSlot[i] != 0; i = (i + 1) & (kSectionSlots - 1)) {
        int s = SectionSlot[i] - 1;
        if (SameNameIgnoringCase(scan->sections[s].name, name)) break;
    }
    *slot = i;
    return SectionSlot[i] - 1;
}

void AddSection(FileScan* scan, int line, const char* text, const char* end) {
    char name[kCheckNameSize];
    const char* close = (const char*)memchr(text + 1, ']', (size_t)(end - text - 1));
    CopyTrimmed(text + 1, close != nullptr ? close : end, name, sizeof name);
    if (memchr(text, '\0', (size_t)((close != nullptr ? close : end) - text)) != nullptr) {
        name[0] = '\0';  // a name with a NUL in it is one no read can ask for
    }
    uint32_t slot;
    int first = FindSection(scan, name, &slot);
    int device = SectionDevice(name);
    // The last kCheckReadSections places are kept for the first copy of each section a load reads,
    // so no key the program reads is lost however many other sections come before.
    int room = kCheckMaxSections - (first < 0 && device != kCheckUnreadSection ? 0 : kCheckReadSections);
    if (scan->sectionCount >= room) {
        NoteNotKept(scan, line);
        CurrentSection = kDroppedSection;
        return;
    }
    ScannedSection* s = &scan->sections[scan->sectionCount];
    memcpy(s->name, name, sizeof s->name);
    s->line = line;
    s->device = device;
    s->first = first >= 0 ? first : scan->sectionCount;
    if (first < 0) SectionSlot[slot] = (int16_t)(scan->sectionCount + 1);
    CurrentSection = scan->sectionCount;
    scan->sectionCount += 1;
}

// Whether a key line |name| of the current section is one a load reads: the first line of a
// device key in the first copy of a device section.
int IsReadKey(const FileScan* scan, const char* name) {
    if (CurrentSection < 0) return 0;
    const ScannedSection* s = &scan->sections[CurrentSection];
    if (s->device < 1 || s->first != CurrentSection || DeviceKeySlot(name) < 0) return 0;
    for (int j = scan->keyCount - 1; j >= 0 && scan->keys[j].section == CurrentSection; --j) {
        if (SameNameIgnoringCase(scan->keys[j].name, name)) return 0;
    }
    return 1;
}

void AddKey(FileScan* scan, int line, const char* text, const char* end) {
    if (CurrentSection == kDroppedSection) {
        NoteNotKept(scan, line);
        return;
    }
    char name[kCheckNameSize];
    const char* equals = (const char*)memchr(text, '=', (size_t)(end - text));
    CopyTrimmed(text, equals != nullptr ? equals : end, name, sizeof name);
    // A NUL inside a name makes it a name no read can ask for: keep it from matching any.
    if (memchr(text, '\0', (size_t)((equals != nullptr ? equals : end) - text)) != nullptr) name[0] = '\0';
    // The last kCheckReadKeys places are kept for the keys a load reads (at most one line each).
    if (scan->keyCount >= kCheckMaxKeys - kCheckReadKeys && !IsReadKey(scan, name)) {
        NoteNotKept(scan, line);
        return;
    }
    ScannedKey* k = &scan->keys[scan->keyCount];
    memcpy(k->name, name, sizeof k->name);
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
    k->section = CurrentSection;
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

// The file's text one character at a time: its bytes, or for a UTF-16 little-endian file its
// characters, each outside ASCII as '?'. EOF at the end (an odd last byte of UTF-16 is dropped).
int NextCharacter(FILE* file, int utf16) {
    int c = fgetc(file);
    if (!utf16 || c == EOF) return c;
    int high = fgetc(file);
    if (high == EOF) return EOF;
    return high == 0 && c < 0x80 ? c : '?';
}

}  // namespace

int DeviceKeySlot(const char* name) {
    if (name[0] == '\0') return -1;
    for (int i = 0; i < kControlCount; ++i) {
        if (SameNameIgnoringCase(name, ControlKeyNames[i])) return i;
    }
    return SameNameIgnoringCase(name, "POVswitch") ? kControlCount : -1;
}

int ScanFile(const char* path, FileScan* scan) {
    memset(scan, 0, sizeof *scan);
    CurrentSection = -1;
    memset(SectionSlot, 0, sizeof SectionSlot);
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return 0;
    int b0 = fgetc(file), b1 = b0 == EOF ? EOF : fgetc(file);
    if (b0 == 0xFF && b1 == 0xFE) {
        scan->utf16 = 1;
    } else {
        if (b0 == 0xFE && b1 == 0xFF) scan->utf16 = 2;
        rewind(file);
    }
    int utf16 = scan->utf16 == 1;
    // A line's leading blanks are skipped as they come, so however many there are, what follows
    // them is scanned; of the rest the first kCheckLineSize characters are.
    static char text[kCheckLineSize];
    size_t length = 0;
    int line = 1;
    int blanksOnly = 1, tooLong = 0;
    int c;
    for (;;) {
        c = NextCharacter(file, utf16);
        if (c != '\n' && c != EOF) {
            if (blanksOnly && IsProfileSpace((char)c)) continue;
            blanksOnly = 0;
            if (length < sizeof text) {
                text[length++] = (char)c;
            } else {
                tooLong = 1;
            }
            continue;
        }
        if (c == EOF && length == 0 && blanksOnly) break;
        // The byte-order mark stays in the first line, as the profile reads leave it there.
        if (line == 1) scan->byteOrderMark = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0;
        if (tooLong) {
            if (scan->longLines == 0) scan->longLine = line;
            scan->longLines += 1;
        }
        ScanLine(scan, line++, text, length);
        length = 0;
        blanksOnly = 1;
        tooLong = 0;
        if (c == EOF) break;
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
