// Whether two paths name one file. A page written over the log it was drawn from loses the log
// of a run, and a path can name the log in many spellings: "./run.log", a full path, a link, a
// hard link, or on Windows another letter case or a short name. Only the file system can say that
// two spellings are one file, so the question goes to it: the device and inode natively, the
// volume's serial number and the file's index on Windows.
#include "plot/plot.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#ifdef _WIN32

namespace {

// Opens |path| for no access at all, which reads the file's identity without locking anyone out
// of it; a folder opens too (backup semantics), so a folder named as the page is still compared.
int ReadIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BOOL ok = GetFileInformationByHandle(file, info);
    CloseHandle(file);
    return ok ? 1 : 0;
}

}  // namespace

int IsSameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    if (!ReadIdentity(a, &x) || !ReadIdentity(b, &y)) return 0;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

#else

int IsSameFile(const char* a, const char* b) {
    struct stat x, y;
    if (stat(a, &x) != 0 || stat(b, &y) != 0) return 0;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

#endif
