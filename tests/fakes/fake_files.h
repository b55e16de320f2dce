// Files as the configuration sees them: the module path, the archive attribute that a write
// sets and a reset clears, and private-profile reads and writes on real files.
#pragma once

#include <string>

namespace fake {

// The path GetModuleFileNameA reports for any module; until set, the running executable's own.
void SetModulePath(const std::string& path);
std::string ModulePath();

// Writes |bytes| to |path| as a user's editor would: the file's archive attribute becomes set.
void WriteTextFile(const std::string& path, const std::string& bytes);
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);

// Called at the start of every GetFileAttributesA, so a test can look at the system's state at
// the moment a configuration load begins. Null for none.
void SetFileAttributesHook(void (*hook)(void));

// Called at the start of every GetPrivateProfileStringA, so a test can act in the middle of a
// configuration load (write the file, say). Null for none.
void SetProfileReadHook(void (*hook)(void));

// For a caller that changes files only through this fake (WriteTextFile and the profile writes),
// never by other means while it runs: the profile reads then take a file this fake wrote last as
// it wrote it, without looking at the file's status first. Off by default: the reads then see
// every change, whoever made it.
void TrustOwnWrites(bool on);

// Drops all this fake knows of |path| (its parse, its archive attribute's reset), as if it had never
// been read or written; the file itself stays. A fuzz target calls it at the end of each input, so
// that every allocation an input made is freed before the next (libFuzzer runs an input a second
// time, to look for a leak, whenever its allocations and frees do not balance).
void ForgetFile(const std::string& path);

}  // namespace fake
