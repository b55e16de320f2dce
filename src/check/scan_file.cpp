// The scan of a configuration file's lines. The program never sees lines, only what its profile
// reads return; the scan lays the file out the way those reads do so that each finding can name
// its line, and so that what no read ever asks for (other sections, other keys, a second copy)
// can be found at all. It decides nothing about values: that is the loader's work.
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "check/check.h"
#include "platform/ascii.h"
#include "platform/utf8.h"

namespace {

// text[begin, end) without the white space a profile read trims from names and values.
std::string Trimmed(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    return std::string(begin, end);
}

// A value as a profile read hands it over: a C string, so nothing after a NUL reaches the program,
// and one pair of matching quotes around it is not part of it.
std::string Unquoted(std::string value) {
    value.resize(strlen(value.c_str()));
    size_t n = value.size();
    if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) {
        return value.substr(1, n - 2);
    }
    return value;
}

// The name as the profile reads match it, ASCII letters in one case: what names the same section.
std::string FoldedName(std::string name) {
    for (char& c : name) c = AsciiUpper(c);
    return name;
}

// Which of the program's sections |name| is, as a profile read matches names: without regard to
// case, the device sections named exactly as the loader names them.
int SectionDevice(const std::string& name) {
    if (SameNameIgnoringCase(name, kLoggingSection)) return kCheckLoggingSection;
    if (SameNameIgnoringCase(name, kOptionsSection)) return kCheckOptionsSection;
    for (int d = 1; d <= kDeviceCount; ++d) {
        char section[kSectionNameSize];
        FormatDeviceSection(section, sizeof section, d);
        if (SameNameIgnoringCase(name, section)) return d;
    }
    return kCheckUnreadSection;
}

// A scan under way: the section the keys below belong to (-1 before any), and the first section
// of each name, by its folded name. A hostile file holds thousands of sections; looking each new
// one up among all before it would make the scan quadratic.
struct Scanning {
    FileScan* scan;
    int section;
    std::unordered_map<std::string, int> firstSection;
};

void AddSection(Scanning* s, int line, const char* text, const char* end) {
    const char* close = (const char*)memchr(text + 1, ']', (size_t)(end - text - 1));
    const char* nameEnd = close != nullptr ? close : end;
    ScannedSection section;
    section.line = line;
    section.name = Trimmed(text + 1, nameEnd);
    // A name with a NUL in it is one no read can ask for.
    if (memchr(text, '\0', (size_t)(nameEnd - text)) != nullptr) section.name.clear();
    section.device = SectionDevice(section.name);
    int index = (int)s->scan->sections.size();
    section.first = s->firstSection.emplace(FoldedName(section.name), index).first->second;
    s->scan->sections.push_back(std::move(section));
    s->section = index;
}

void AddKey(Scanning* s, int line, const char* text, const char* end) {
    const char* equals = (const char*)memchr(text, '=', (size_t)(end - text));
    const char* nameEnd = equals != nullptr ? equals : end;
    ScannedKey key;
    key.line = line;
    key.section = s->section;
    key.name = Trimmed(text, nameEnd);
    // A NUL inside a name makes it a name no read can ask for: keep it from matching any.
    if (memchr(text, '\0', (size_t)(nameEnd - text)) != nullptr) key.name.clear();
    if (equals != nullptr) key.value = Unquoted(Trimmed(equals + 1, end));
    key.hasEquals = equals != nullptr;
    s->scan->keys.push_back(std::move(key));
}

void ScanLine(Scanning* s, int line, const char* text, const char* end) {
    while (text < end && IsBlank(*text)) ++text;
    if (text == end || *text == ';') return;
    if (*text == '[') {
        AddSection(s, line, text, end);
    } else {
        AddKey(s, line, text, end);
    }
}

bool ReadWholeFile(const char* path, std::string* bytes) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
    fclose(file);
    return true;
}

// The code unit at |i| of UTF-16 |bytes|.
uint32_t Utf16Unit(const std::string& bytes, size_t i, bool bigEndian) {
    uint32_t first = (unsigned char)bytes[2 * i], second = (unsigned char)bytes[2 * i + 1];
    return bigEndian ? first << 8 | second : second << 8 | first;
}


}  // namespace

std::string ConvertUtf16ToUtf8(const std::string& bytes, bool bigEndian) {
    std::string text;
    size_t units = bytes.size() / 2;
    text.reserve(units * 3);
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = Utf16Unit(bytes, i, bigEndian);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            uint32_t low = Utf16Unit(bytes, i + 1, bigEndian);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        AppendUtf8(&text, c);
    }
    return text;
}

int DeviceKeySlot(const std::string& name) {
    if (name.empty()) return -1;
    for (int i = 0; i < kControlCount; ++i) {
        if (SameNameIgnoringCase(name, ControlKeyNames[i])) return i;
    }
    return SameNameIgnoringCase(name, "POVswitch") ? kControlCount : -1;
}

int ScanFile(const char* path, FileScan* scan) {
    *scan = FileScan{};
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return 0;
    // The profile reads take only the little-endian mark; behind the big-endian one they read the
    // bytes as they stand, and so does the scan.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        scan->utf16 = 1;
        bytes = ConvertUtf16ToUtf8(bytes.substr(2), false);
    } else if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
        scan->utf16 = 2;
    }
    Scanning s{scan, -1, {}};
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    for (int line = 1; at < end; ++line) {
        const char* feed = (const char*)memchr(at, '\n', (size_t)(end - at));
        const char* lineEnd = feed != nullptr ? feed : end;
        // The byte-order mark stays in the first line, as the profile reads leave it there.
        if (line == 1) {
            const char* text = at;
            while (text < lineEnd && IsBlank(*text)) ++text;
            scan->byteOrderMark = lineEnd - text >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0;
        }
        ScanLine(&s, line, at, lineEnd);
        at = feed != nullptr ? feed + 1 : end;
    }
    return 1;
}

bool SameNameIgnoringCase(const std::string& a, const char* b) {
    size_t n = strlen(b);
    return a.size() == n && AsciiSameFolded(a.data(), b, n);
}
