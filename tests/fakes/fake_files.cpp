// Module path, file attributes and private-profile files, with the Windows behaviour the
// configuration relies on:
//  - the archive attribute is set by every write of a file and cleared by a reset to NORMAL;
//  - section and key names match without regard to case; the first of duplicates wins;
//  - white space (spaces, tabs) around names and values is trimmed; one pair of matching quotes
//    around a value is stripped; a line starting with ';' is a comment;
//  - a value is cut to size-1 characters and terminated; the count placed is returned, and the
//    default (copied the same way) when the key is missing.
#include "fake_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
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

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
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

std::vector<std::string> ReadLines(const char* path, bool* found) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    *found = (bool)in;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Finds section/key; returns true and the trimmed, unquoted value when the key is present.
bool FindValue(const char* path, const char* section, const char* key, std::string* value) {
    bool found;
    std::vector<std::string> lines = ReadLines(path, &found);
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (inSection) return false;  // the first section of that name is the one read
            inSection = SameName(name, section) && !seenSection;
            if (inSection) seenSection = true;
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find('=');
        std::string name = Trim(line.substr(0, eq));
        if (!SameName(name, key)) continue;
        std::string v = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
            v = v.substr(1, v.size() - 2);
        }
        *value = v;
        return true;
    }
    return false;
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

void WriteTextFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    MarkWritten(path);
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

void SetFileAttributesHook(void (*hook)(void)) { g_attributesHook = hook; }

}  // namespace fake

DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size) {
    if (fake::CallFails("GetModuleFileNameA")) return 0;
    if (g_modulePath.empty()) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        return CopyOut(std::string(self, n > 0 ? (size_t)n : 0), fileName, size);
    }
    return CopyOut(g_modulePath, fileName, size);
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
    std::string value;
    // A file that cannot be read gives the default, as a missing key does.
    bool read = !fake::CallFails("GetPrivateProfileStringA");
    if (!read || !FindValue(fileName, section, key, &value)) value = defaultValue ? defaultValue : "";
    return CopyOut(value, returned, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    fake::Record("WritePrivateProfileStringA(%s,%s,%s)", section, key, value ? value : "(null)");
    if (fake::CallFails("WritePrivateProfileStringA")) return FALSE;
    bool found;
    std::vector<std::string> lines = ReadLines(fileName, &found);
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
    out << all;
    out.close();
    MarkWritten(fileName);
    return TRUE;
}
