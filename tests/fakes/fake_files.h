// Files as the configuration sees them: the module path, the archive attribute that a write
// sets and a reset clears, and private-profile reads and writes on real files.
#pragma once

#include <string>

namespace fake {

// The path GetModuleFileNameA reports for any module; until set, the running executable's own.
void SetModulePath(const std::string& path);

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

}  // namespace fake
