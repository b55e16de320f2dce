// The program's files: the base name every file of the program is named after, the INI's path,
// and how the tools find the program's files beside themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

enum {
    // A full path in the program's UTF-8 code page and its NUL: a path may hold MAX_PATH
    // characters, and one character may take three bytes (a Cyrillic letter two, a Chinese three).
    kProgramPathSize = 3 * MAX_PATH + 1,
    kBaseNameSize = kProgramPathSize + 4,  // the module path plus room for ".ini"/".log"
};

extern char BaseName[kBaseNameSize];  // executable path cut at its last '.'
extern int32_t BaseNameLength;        // where ".ini" or ".log" is written
extern char IniPath[kBaseNameSize];   // BaseName + ".ini"

// The program's own files, as its tools look for them beside themselves: the program names its
// files after itself (the base name), and ships as Quillmere.exe.
inline constexpr char kProgramIniName[] = "Quillmere.ini";
inline constexpr char kProgramLogName[] = "Quillmere.log";

// The path of |module|'s file (null: the running program's executable) into |out| (|size| bytes);
// the empty string when the system gives none or the path does not fit, since a cut path names
// another file. Returns its length.
uint32_t ReadProgramPath(HINSTANCE module, char* out, uint32_t size);
// Where the file name in |path| begins: after its last '\\', '/' or ':' (a drive's "C:"); 0 when
// it has none.
size_t FileNameStart(const char* path);
// |name| in the folder of |path| into |out|, cut to fit: the file beside the program at |path|.
// A |path| without a folder gives |name| alone, in the current folder.
void FormatFileBeside(char* out, size_t size, const char* path, const char* name);

// Fills BaseName and BaseNameLength from the module path of |instance|: the path up to its last
// '.', or the empty string when the path has none (or the system gives none). Called once, first
// thing at start-up. Returns 0 when the path does not fit kProgramPathSize (the program must not
// go on: a cut path names other files), 1 otherwise.
int DeriveBaseName(HINSTANCE instance);

