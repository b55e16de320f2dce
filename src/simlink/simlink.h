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
    kBlockTerminatorSize = 4,   // the zero word that ends a block
    kMaxReadCount = 8,          // the most bytes a read request of this system asks for: a double
};

// The simulator's main window (class "FS98MAIN"), found by the first poll tick; never cleared.
extern HWND SimulatorWindow;

// What to do when a send fails and the target window no longer exists: null, the failure is
// retried and reported like any other; set, the exchange ends at once (no further attempt, no
// pause, no report), the link is closed and this is called before ProcessRequestBlock returns 0.
// The shell sets it while it follows the simulator, so the departure is known within the very
// cycle whose exchange found it.
extern void (*OnSimulatorWindowGone)(void);

// The second number of the link's name (atom and mapping: "FsasmLib:IPC:<process>:<number>"); 1 in
// the program. A tool that reads the simulator beside a running program sets its own before it
// opens a link, so the two never share a name whatever their process ids.
extern uint32_t LinkNameNumber;

// Opens the link if it is not open: message id, atom, mapping and view, in that order. Returns 1
// when it has just mapped a view; 0 when the link was open already, when the message could not be
// registered (silently), or when the atom, the mapping or the view failed (reported, everything
// taken given back, and the next call tries again). A mapping of our name that already exists is
// let go and made again, at most kLinkOpenRounds times; past that it counts as a failure to
// create the mapping, so a name held by someone else cannot stall the program.
int32_t OpenLink(void);

// While the link is open, appends one read request for |count| bytes at |offset|, to be copied
// to the value buffer that |destination| names (see ValueBufferReference). Does nothing while
// the link is closed. A request that would leave no room for the terminator inside the view is
// dropped: the largest block this program builds takes about a third of the view, so only a
// caller gone wrong meets this, and writing past the mapping would be worse than a value that
// stays as it was.
void AppendReadRequest(uint16_t offset, uint32_t count, uint32_t destination);

// Terminates the block and sends it, up to kLinkSendAttempts times with a kLinkRetryPause pause
// after each attempt that does not bring the answer 1. Returns 1 once the host answered 1 and the
// block is decoded; else 0, after reporting a failure of the last send or, when no send has ever
// failed this run, that the host never answered 1. Leaves the next write position at the view's
// start either way; a closed link returns 0 and writes nothing. A failed send whose target window
// no longer exists goes as OnSimulatorWindowGone says.
int32_t ProcessRequestBlock(void);

// Gives up the atom, then the view, then the mapping, and forgets the target window and the
// message id. The send timeout, the next write position and the send-failure flag stay. Safe to
// call when nothing is held.
void CloseLink(void);

// Decodes a block of |size| bytes the host has answered: copies each read request's data to the
// value buffer its destination names. The block came from another process: nothing outside it is
// read or written, and a record that cannot be trusted ends the walk or copies nothing. Read
// requests copy 1 to kMaxReadCount bytes to the buffer their reference names, write requests are
// stepped over, a terminator ends the walk, an unknown kind is overwritten with 0 so the block reads as
// ended there, and a record whose header or data would run past |size| ends the walk with nothing
// of it read.
void DecodeBlock(uint8_t* block, size_t size);
