// Other processes as OpenProcess and QueryFullProcessImageNameA document them: a process is
// opened by its id (an id no process has fails with ERROR_INVALID_PARAMETER) and asked for the
// full path of its program, which fails with ERROR_INSUFFICIENT_BUFFER when the buffer cannot hold
// it and its NUL. Handles go through the shared CloseHandle. Both calls can be made to fail
// through the fault table.
#pragma once

#include <cstdint>
#include <string>

namespace fake {

// Makes a process with id |pid| run the program at |path| (a Windows path).
void SetProcess(uint32_t pid, const std::string& path);

// How many process handles OpenProcess gave that are not closed yet.
int OpenProcessHandles();

}  // namespace fake
