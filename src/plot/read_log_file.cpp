// The whole log, read into memory for the reader, up to a size the tool can hold. A log has no
// size of its own to trust: a file may be gigabytes long, and a device such as /dev/zero never
// ends, so the read stops at a limit instead of growing until the memory runs out.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "plot/plot.h"

namespace {

// The file's size when it is a regular file; 0 when it is not, or cannot be looked at.
uint64_t RegularFileSize(const char* path) {
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(path, &st) != 0 || !(st.st_mode & _S_IFREG)) return 0;
#else
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
#endif
    return (uint64_t)st.st_size;
}

}  // namespace

int ReadLogFile(const char* path, uint64_t limit, std::string* bytes) {
    bytes->clear();
    uint64_t size = RegularFileSize(path);
    if (size > limit) return kLogTooLarge;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return kLogUnreadable;
    // Room for the whole file at once where its size is known, so the text is never held twice
    // while it grows.
    bytes->reserve((size_t)size);
    char buffer[1 << 16];
    size_t n;
    int result = kLogRead;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (n > limit - bytes->size()) {
            result = kLogTooLarge;
            break;
        }
        bytes->append(buffer, n);
    }
    if (result == kLogRead && ferror(f)) result = kLogUnreadable;
    int saved = errno;
    fclose(f);
    errno = saved;
    return result;
}
