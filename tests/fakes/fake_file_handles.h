// Files opened by handle, as the log opens its file: CreateFileA and WriteFile on real files (a
// test reads the log's bytes back), closed through the shared CloseHandle.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace fake {

// For a child process started with handle inheritance: a descriptor of its own (the caller closes
// it) for the file behind |handle|, and the file's path, when the handle is open, was made
// inheritable and allows writing; -1 otherwise, as such a handle gives the child nothing to
// write to.
int InheritableWriteDescriptor(HANDLE handle, std::string* path);

// The open file handles made inheritable, in the order they were opened; whether |handle| is one;
// the path of the file behind an open |handle| ("" for none).
std::vector<HANDLE> InheritableFileHandles();
bool IsInheritableFile(HANDLE handle);
std::string FilePath(HANDLE handle);

// How many files CreateFileA has opened that are not closed yet.
int OpenFiles();

}  // namespace fake
