// Files as the configuration sees them: the module path, the archive attribute that a write
// sets and a reset clears, and private-profile reads and writes on real files.
#pragma once

#include <string>

namespace fake {

// The path GetModuleFileNameA reports for any module.
void SetModulePath(const std::string& path);

// Writes |bytes| to |path| as a user's editor would: the file's archive attribute becomes set.
void WriteTextFile(const std::string& path, const std::string& bytes);
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);

// Called at the start of every GetFileAttributesA, so a test can look at the system's state at
// the moment a configuration load begins. Null for none.
void SetFileAttributesHook(void (*hook)(void));

// How many times GetPrivateProfileStringA was called, and with which section/key last.
int ProfileReadCount();

}  // namespace fake
