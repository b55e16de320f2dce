// The program's files: the base name every file of the program is named after, the INI's path,
// and how the tools find the program's files beside themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

enum {
    // The longest path of the program's own file it takes, its NUL included, in its UTF-8 code
    // page: a path may hold MAX_PATH characters, and one character may take three bytes (a
    // Cyrillic letter two, a Chinese three). A longer one is refused, never cut.
    kProgramPathSize = 3 * MAX_PATH + 1,
    // Every buffer for a path of the program's files, or of the tools' beside them: the program's
    // path and room after it for the longest ending or name put beside it (the checker's
    // "quillmere-check.exe"; "-check.txt" of the endings).
    kPathSize = kProgramPathSize + 32,
};

// The endings of the program's files after the base name: Quillmere.ini, Quillmere.log and the
// tray menu's report of quillmere-check, Quillmere-check.txt.
inline constexpr char kIniEnding[] = ".ini";
inline constexpr char kLogEnding[] = ".log";
inline constexpr char kCheckReportEnding[] = "-check.txt";
static_assert(sizeof kCheckReportEnding <= kPathSize - kProgramPathSize + 1, "every ending fits after the base name");

extern char ProgramPath[kPathSize];  // the executable's path, read once at start-up
extern char BaseName[kPathSize];     // executable path cut at its last '.'
extern int32_t BaseNameLength;       // where an ending is written
extern char IniPath[kPathSize];      // the configuration the loader reads: BaseName + ".ini"

// The program's own files, as its tools look for them beside themselves: the program names its
// files after itself (the base name), and ships as Quillmere.exe.
inline constexpr char kProgramIniName[] = "Quillmere.ini";
inline constexpr char kProgramLogName[] = "Quillmere.log";

// The path of |module|'s file (null: the running program's executable) into |out|, which takes
// at most |size| bytes, its NUL included. The one reading of a program's path. Returns its
// length; 0 with the empty string when the system gives none; -1 with the empty string when it
// does not fit, since a cut path names another file.
int32_t ReadProgramPath(HINSTANCE module, char* out, uint32_t size);
// Where the file name in |path| begins: after its last '\\', '/' or ':' (a drive's "C:"); 0 when
// it has none.
size_t FileNameStart(const char* path);
// |name| in the folder of |path| into |out|, cut to fit: the file beside the program at |path|.
// A |path| without a folder gives |name| alone, in the current folder.
void FormatFileBeside(char* out, size_t size, const char* path, const char* name);

// Reads the module path of |instance| into ProgramPath and fills BaseName and BaseNameLength from
// it: the path up to its last '.', or the empty string when the path has none (or the system gives
// none). Called once, first thing at start-up. Returns 0 when the path does not fit kProgramPathSize (the program must not
// go on: a cut path names other files), 1 otherwise.
int DeriveBaseName(HINSTANCE instance);

// The program's file with |ending| (kIniEnding, kLogEnding, kCheckReportEnding): the base name
// and the ending, into |out| (kPathSize bytes). Returns 0, leaving the empty string, when it does
// not fit (a base name set by hand may be that long; one derived never is).
int FormatProgramFile(char* out, const char* ending);
