// Shared pieces of the stand-in simulator: the offset space it serves, its answering mode, the
// scenario that drives both over time, and the walk that carries out one request block.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    kOffsetSpaceSize = 65536,
    kHostViewSize = 16384,  // the most of a view this host ever walks
    kHangMillis = 2500,     // how long "hang" holds each request: past the link's 2000 ms time-out
};

enum HostMode {
    kModeNormal,       // carry out the block and answer 1
    kModeAnswer0,      // carry out nothing and answer 0
    kModeHang,         // hold the request past the sender's time-out, then answer 0
    kModeDamageKind,   // as normal, then the last read request's kind becomes 3
    kModeDamageCount,  // as normal, then the last read request's count runs past the view
    kModeDamageRef,    // as normal, then the last read request's destination names no entry
};

extern uint8_t OffsetSpace[kOffsetSpaceSize];
extern HostMode CurrentMode;

// Reads a mode's name as the command line and the scenario spell it; false when unknown.
bool ParseMode(const char* word, HostMode* mode);

// Loads a scenario file (see README.md). On failure returns false with a message naming the line.
bool LoadScenario(const char* path, char* error, size_t errorSize);

// Applies every scenario command due at |elapsed| ms: sets, ramps, mode changes. Returns 1 once
// an exit command is due, else 0.
int ApplyScenario(uint32_t elapsed);

// Carries out the block in |view| (|size| bytes, at most kHostViewSize are walked) against
// OffsetSpace under |mode|, never reading or writing past |size|. Appends " OFFSET:COUNT" for
// each read request to |record| (NUL-terminated, |recordSize| bytes). Returns the answer to give.
uint32_t ServeBlock(uint8_t* view, size_t size, HostMode mode, char* record, size_t recordSize);
