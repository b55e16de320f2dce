// Files opened by handle, as the log opens its file: CreateFileA and WriteFile on real files (a
// test reads the log's bytes back), closed through the shared CloseHandle.
#pragma once

namespace fake {

// How many files CreateFileA has opened that are not closed yet.
int OpenFiles();

}  // namespace fake
