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
    kMaxReadCount = 4,          // the most bytes a read request of this system asks for
    kMaxPreparedReads = 256,    // one read per control of every device: 16 x 16
};

// A block of read requests laid out once and sent at every exchange for as long as the requests
// stay the same. The host writes only the data areas, so the records sent are the same bytes at
// every exchange; laying them out afresh each time would be work thrown away. What each record's
// data goes to is kept beside it, so the answer can be decoded along the known layout.
struct PreparedRead {
    uint8_t* buffer;  // its value buffer, as config resolves the record's destination; null for none
    uint32_t count;   // the bytes the walk would copy there: the record's count, or 0 for none
    uint32_t length;  // the whole record's: header and data
};
struct PreparedBlock {
    uint8_t records[kLinkViewSize];         // as they go into the view: headers, zeroed data areas
    size_t used;                            // bytes of records; the terminator goes here
    uint32_t reads;                         // records in the block
    PreparedRead read[kMaxPreparedReads];   // what each record's answer is decoded with
};

// The simulator's main window (class "FS98MAIN"), found by the first poll tick; never cleared.
extern HWND SimulatorWindow;

// Set while the simulator's window is known to be gone and the program waits for a new one
// (only ever with FollowSimulator): the link is closed and nothing is sent. ProcessRequestBlock
// sets it when a send fails and IsWindow says the target window no longer exists; the shell sets
// it when a poll tick finds the window gone, and clears it when a simulator window is found.
extern int SimulatorGone;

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

// Empties |block| for a new layout.
void ClearPreparedBlock(PreparedBlock* block);

// Appends to |block| the read request AppendReadRequest would write into the view, under the
// same rule: a request that would leave no room for the terminator inside a view is dropped.
void PrepareReadRequest(PreparedBlock* block, uint16_t offset, uint32_t count, uint32_t destination);

// Copies |block|'s records into the view in place of anything appended, then exchanges and
// decodes the answer exactly as ProcessRequestBlock does, with the same results and reports.
int32_t ProcessPreparedBlock(const PreparedBlock* block);

// Terminates the block and sends it, up to kLinkSendAttempts times with a kLinkRetryPause pause
// after each attempt that does not bring the answer 1. Returns 1 once the host answered 1 and the
// block is decoded; else 0, after reporting a failure of the last send or, when no send has ever
// failed this run, that the host never answered 1. Leaves the next write position at the view's
// start either way; a closed link returns 0 and writes nothing. With FollowSimulator, a failed
// send whose target window no longer exists ends the exchange at once: no further attempt, no
// pause, no report; the link is closed, SimulatorGone set, and 0 returned.
int32_t ProcessRequestBlock(void);

// Gives up the atom, then the view, then the mapping, and forgets the target window and the
// message id. The send timeout, the next write position and the send-failure flag stay. Safe to
// call when nothing is held.
void CloseLink(void);

// Decodes a block of |size| bytes the host has answered: copies each read request's data to the
// value buffer its destination names. The block came from another process: nothing outside it is
// read or written, and a record that cannot be trusted ends the walk or copies nothing. While each
// record's header is still the one |sent| holds (null: nothing was prepared), its data goes
// straight to the buffer kept for it; from the first header the host has changed on, the block is
// walked kind by kind: read requests copy 1 to 4 bytes to the buffer their reference names, write
// requests are stepped over, a terminator ends the walk, an unknown kind is overwritten with 0 so
// the block reads as ended there, and a record whose header or data would run past |size| ends
// the walk with nothing of it read.
void DecodePreparedBlock(uint8_t* block, size_t size, const PreparedBlock* sent);
