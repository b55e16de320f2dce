// Simulator link: the client side of the simulator host's shared-memory request interface. One
// named 16384-byte mapping holds a block of read requests; one registered message, sent with the
// mapping's name as a global atom, has the host fill them in place and answer 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

enum {
    kLinkViewSize = 16384,      // the whole mapping, and the most a block may take
    kLinkSendTimeout = 2000,    // milliseconds for each send
    kLinkSendAttempts = 10,
    kLinkRetryPause = 200,      // milliseconds after each unsuccessful attempt
    kLinkOpenRounds = 10,       // re-makes of a mapping that already existed before giving up
    kReadRequestKind = 1,
    kWriteRequestKind = 2,
    kReadRequestHeader = 16,    // kind, offset, count, destination
    kWriteRequestHeader = 12,   // kind, offset, count
    kMaxReadCount = 4,          // the most bytes a read request of this system asks for
};

// The simulator's main window (class "FS98MAIN"), found by the first poll tick; never cleared.
extern HWND SimulatorWindow;

// Opens the link if it is not open: message id, atom, mapping and view, in that order. Returns 1
// when it has just mapped a view; 0 when the link was open already, or when opening failed (the
// failure is reported, everything taken is given back, and the next call tries again).
int32_t OpenLink(void);

// While the link is open, appends one read request for |count| bytes at |offset|, to be copied
// to the value buffer that |destination| names (see ValueBufferReference). Does nothing while
// the link is closed.
void AppendReadRequest(uint16_t offset, uint32_t count, uint32_t destination);

// Terminates the block, sends it (up to ten attempts) and decodes the answer. Returns 1 when the
// host answered 1 and the block was decoded, else 0. Leaves the next request at the view's start.
int32_t ProcessRequestBlock(void);

// Gives up the atom, the view and the mapping, and forgets the target window and message id.
// Safe to call when nothing is held.
void CloseLink(void);

// Walks a returned block of |size| bytes and copies each read request's data to the value
// buffer its destination names. The block came from another process: the walk never reads or
// writes outside it, and a record it cannot trust ends the walk or copies nothing.
void DecodeRequestBlock(uint8_t* block, size_t size);
