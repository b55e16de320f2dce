// Module path, file attributes and private-profile files, with the Windows behaviour the
// configuration relies on:
//  - the archive attribute is set by every write of a file and cleared by a reset to NORMAL;
//  - section and key names match without regard to case; the first of duplicates wins;
//  - white space (spaces, tabs) around names and values is trimmed; one pair of matching quotes
//    around a value is stripped; a line starting with ';' is a comment;
//  - a value is cut to size-1 characters and terminated; the count placed is returned, and the
//    default (copied the same way) when the key is missing;
//  - a file that begins with the UTF-16 little-endian byte-order mark is read as UTF-16 text and
//    written back in it; any other file is ANSI bytes.
#include "fake_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fake_faults.h"
#include "fake_journal.h"
#include "platform/win32.h"

namespace {

// Empty until a test names a module path: then, as Windows answers for the process's own module,
// the path of the running executable (the native tools find their neighbours by it).
std::string g_modulePath;
void (*g_profileReadHook)(void);
void (*g_attributesHook)(void);

// What a file looked like when its archive attribute was last cleared. A file whose current
// look differs, or that was written through WriteTextFile since, has the attribute set.
struct Signature {
    bool written;  // written by a fake write since the reset
    struct timespec mtime;
    off_t size;
    ino_t inode;
};
std::map<std::string, Signature> g_cleared;

bool SameLook(const Signature& s, const struct stat& st) {
    return s.mtime.tv_sec == st.st_mtim.tv_sec && s.mtime.tv_nsec == st.st_mtim.tv_nsec &&
           s.size == st.st_size && s.inode == st.st_ino;
}

void MarkWritten(const std::string& path) {
    auto it = g_cleared.find(path);
    if (it != g_cleared.end()) it->second.written = true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// A name as the profile reads match it: ASCII letters without regard to case.
std::string Folded(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    }
    return name;
}

bool SameName(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return false;
    }
    return true;
}


// A file as the profile reads see it: its sections in file order, each with its key lines in
// order (name and value trimmed, one pair of quotes off the value). Lines before any section and
// comment lines are not kept; a line without '=' is a key with an empty value.
struct ProfileSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
    // Folded name -> the first line of the key in |keys|; made at the first read of the section, as
    // a load asks a section for the same few dozen keys while a hostile file gives it thousands.
    std::unordered_map<std::string, size_t> firstKey;
    bool indexed;
};

struct ParsedProfile {
    std::string bytes;  // the file's whole content when it was parsed
    std::vector<ProfileSection> sections;
    std::unordered_map<std::string, size_t> firstSection;  // folded name -> its first section
    struct stat look;   // the file's status when its bytes were last known
    bool known;         // the bytes are known to be the file's while its status stays |look|
    bool written;       // this fake wrote them last
};

// One parse per file content. A configuration load makes a few hundred reads of one file, so the
// file is parsed only when its bytes changed, and read again only when they may have. A file this
// fake wrote is known: its bytes are what was written, while its status (inode, size, times)
// stays what it was right after. A file written by anything else is read whole at every call
// until its time stamps are older than the clock's coarse tick can hide a second write, and then
// known too; a change made between two reads, by anyone, is seen at the next.
std::map<std::string, ParsedProfile> g_parsed;

bool SameStatus(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether a file's time stamps are old enough that a later write would change them: two seconds
// before now, far beyond the file system's tick.
bool SettledLook(const struct stat& st) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return st.st_mtim.tv_sec + 2 < now.tv_sec && st.st_ctim.tv_sec + 2 < now.tv_sec;
}

bool ReadWhole(const char* path, std::string* bytes) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    bytes->clear();
    char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    fclose(f);
    return true;
}

// Windows reads a profile file that begins with the UTF-16 little-endian byte-order mark (FF FE)
// as UTF-16 text, and the ANSI profile calls hand its text over in the ANSI code page; any other
// file is read as ANSI bytes as they stand. Characters outside ASCII come out here as '?', the
// conversion's mark for a character the code page lacks (no configuration value needs one).
bool IsUtf16File(const std::string& bytes) { return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE'; }

std::string ProfileText(const std::string& bytes) {
    if (!IsUtf16File(bytes)) return bytes;
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned unit = (unsigned char)bytes[i] | (unsigned)(unsigned char)bytes[i + 1] << 8;
        text.push_back(unit < 0x80 ? (char)unit : '?');
    }
    return text;
}

// The text written back into a file in the encoding the file had.
std::string FileBytes(const std::string& text, bool utf16) {
    if (!utf16) return text;
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// The file's lines as the profile calls see them, for a write; |utf16| says how to write it back.
std::vector<std::string> ReadLines(const char* path, bool* utf16) {
    std::vector<std::string> lines;
    std::string bytes;
    *utf16 = ReadWhole(path, &bytes) && IsUtf16File(bytes);
    std::string text = ProfileText(bytes);
    size_t at = 0;
    while (at < text.size()) {
        size_t feed = text.find('\n', at);
        size_t end = feed == std::string::npos ? text.size() : feed;
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = feed == std::string::npos ? text.size() : feed + 1;
    }
    return lines;
}

void ParseProfile(const std::string& bytes, ParsedProfile* parsed) {
    parsed->bytes = bytes;
    parsed->sections.clear();
    parsed->firstSection.clear();
    const std::string text = ProfileText(bytes);
    const std::string_view all(text);
    size_t at = 0;
    while (at < all.size()) {
        size_t feed = all.find('\n', at);
        size_t end = feed == std::string_view::npos ? all.size() : feed;
        std::string_view line = TrimView(all.substr(at, end - at));
        at = feed == std::string_view::npos ? all.size() : feed + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            parsed->sections.push_back(
                ProfileSection{Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)), {}, {}, false});
            parsed->firstSection.try_emplace(Folded(parsed->sections.back().name), parsed->sections.size() - 1);
            continue;
        }
        if (parsed->sections.empty()) continue;
        size_t eq = line.find('=');
        std::string_view v = eq == std::string_view::npos ? std::string_view() : TrimView(line.substr(eq + 1));
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        parsed->sections.back().keys.emplace_back(Trim(line.substr(0, eq)), std::string(v));
    }
}

// The entry of the file read last: a load reads one file a few hundred times in a row.
const std::string* g_lastPath;
ParsedProfile* g_lastParsed;

ParsedProfile* EntryOf(const char* path) {
    if (g_lastPath != nullptr && *g_lastPath == path) return g_lastParsed;
    auto it = g_parsed.emplace(path, ParsedProfile{}).first;
    g_lastPath = &it->first;
    g_lastParsed = &it->second;
    return g_lastParsed;
}

// Set by a caller that changes files only through this fake (fake::TrustOwnWrites).
bool g_trustOwnWrites;

ParsedProfile* ParsedFile(const char* path) {
    if (g_trustOwnWrites) {
        ParsedProfile* parsed = EntryOf(path);
        if (parsed->known && parsed->written) return parsed;
    }
    struct stat st;
    if (stat(path, &st) != 0) return nullptr;
    ParsedProfile* parsed = EntryOf(path);
    if (parsed->known && SameStatus(parsed->look, st)) return parsed;
    std::string bytes;
    if (!ReadWhole(path, &bytes)) return nullptr;
    if (parsed->sections.empty() || parsed->bytes != bytes) ParseProfile(bytes, parsed);
    parsed->look = st;
    parsed->known = SettledLook(st);
    parsed->written = false;
    return parsed;
}

// After this fake wrote |bytes| to |path|: they are the file's while its status stays as it is.
void NoteWritten(const std::string& path, const std::string& bytes) {
    struct stat st;
    ParsedProfile* parsed = EntryOf(path.c_str());
    if (stat(path.c_str(), &st) != 0) {
        parsed->known = false;
        return;
    }
    if (parsed->sections.empty() || parsed->bytes != bytes) ParseProfile(bytes, parsed);
    parsed->look = st;
    parsed->known = true;
    parsed->written = true;
}

// Finds section/key: the trimmed, unquoted value when the key is present, else null. The first
// section of the name is the one read, and in it the first line of the key.
const std::string* FindValue(const char* path, const char* section, const char* key) {
    ParsedProfile* parsed = ParsedFile(path);
    if (parsed == nullptr) return nullptr;
    auto found = parsed->firstSection.find(Folded(section));
    if (found == parsed->firstSection.end()) return nullptr;
    ProfileSection& s = parsed->sections[found->second];
    if (!s.indexed) {
        for (size_t i = 0; i < s.keys.size(); ++i) s.firstKey.try_emplace(Folded(s.keys[i].first), i);
        s.indexed = true;
    }
    auto k = s.firstKey.find(Folded(key));
    return k == s.firstKey.end() ? nullptr : &s.keys[k->second].second;
}

DWORD CopyOut(const std::string& text, LPSTR out, DWORD size) {
    if (size == 0) return 0;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return (DWORD)n;
}

}  // namespace

namespace fake {

void SetModulePath(const std::string& path) { g_modulePath = path; }

std::string ModulePath() {
    if (!g_modulePath.empty()) return g_modulePath;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, n > 0 ? (size_t)n : 0);
}

void WriteTextFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    MarkWritten(path);
    if (!out.fail()) NoteWritten(path, bytes);
    else EntryOf(path.c_str())->known = false;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void SetProfileReadHook(void (*hook)(void)) { g_profileReadHook = hook; }

void TrustOwnWrites(bool on) { g_trustOwnWrites = on; }

void ForgetFile(const std::string& path) {
    if (g_lastPath != nullptr && *g_lastPath == path) g_lastPath = nullptr;
    g_parsed.erase(path);
    g_cleared.erase(path);
}

void SetFileAttributesHook(void (*hook)(void)) { g_attributesHook = hook; }

}  // namespace fake

// As documented from Vista on: a path that does not fit is cut to |size| - 1 characters and
// ended with a NUL, the call returns |size| and sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size) {
    if (fake::CallFails("GetModuleFileNameA")) return 0;
    std::string path = fake::ModulePath();
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD copied = CopyOut(path, fileName, size);
    if (copied < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return copied;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    fake::Record("GetFileAttributesA(%s)", fileName);
    if (g_attributesHook != nullptr) g_attributesHook();
    if (fake::CallFails("GetFileAttributesA")) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(fileName, &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    auto it = g_cleared.find(fileName);
    bool archive = it == g_cleared.end() || it->second.written || !SameLook(it->second, st);
    return archive ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
    fake::Record("SetFileAttributesA(%s,0x%X)", fileName, (unsigned)attributes);
    if (fake::CallFails("SetFileAttributesA")) return FALSE;
    struct stat st;
    if (stat(fileName, &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!(attributes & FILE_ATTRIBUTE_ARCHIVE)) {
        g_cleared[fileName] = Signature{false, st.st_mtim, st.st_size, st.st_ino};
    } else {
        g_cleared.erase(fileName);
    }
    return TRUE;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                               DWORD size, LPCSTR fileName) {
    if (g_profileReadHook != nullptr) g_profileReadHook();
    // A file that cannot be read gives the default, as a missing key does.
    bool read = !fake::CallFails("GetPrivateProfileStringA");
    const std::string* value = read ? FindValue(fileName, section, key) : nullptr;
    if (value != nullptr) return CopyOut(*value, returned, size);
    return CopyOut(defaultValue ? defaultValue : "", returned, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    fake::Record("WritePrivateProfileStringA(%s,%s,%s)", section, key, value ? value : "(null)");
    if (fake::CallFails("WritePrivateProfileStringA")) return FALSE;
    bool utf16;
    std::vector<std::string> lines = ReadLines(fileName, &utf16);
    int sectionLine = -1;
    int keyLine = -1;
    int sectionEnd = (int)lines.size();
    for (int i = 0; i < (int)lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (!line.empty() && line[0] == '[') {
            if (sectionLine >= 0) {
                sectionEnd = i;
                break;
            }
            size_t close = line.find(']');
            if (SameName(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), section)) {
                sectionLine = i;
            }
        } else if (sectionLine >= 0 && keyLine < 0 && !line.empty() && line[0] != ';') {
            if (SameName(Trim(line.substr(0, line.find('='))), key)) keyLine = i;
        }
    }
    std::string entry = std::string(key) + "=" + (value ? value : "");
    if (sectionLine < 0) {
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(entry);
    } else if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else {
        while (sectionEnd > sectionLine + 1 && Trim(lines[sectionEnd - 1]).empty()) --sectionEnd;
        lines.insert(lines.begin() + sectionEnd, entry);
    }
    std::string all;
    for (const std::string& line : lines) all += line + "\r\n";
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string bytes = FileBytes(all, utf16);
    out << bytes;
    out.close();
    MarkWritten(fileName);
    if (!out.fail()) NoteWritten(fileName, bytes);
    else EntryOf(fileName)->known = false;
    return TRUE;
}
