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
    uint8_t* buffer;  // where its data goes: its value buffer, or a spare for none
    uint32_t mask;    // the bytes of its data the walk would copy, as a mask
    uint32_t length;  // the whole record's: header and data
};
// One record's data on its way to its value buffer.
struct PreparedCopy {
    uint32_t from;  // where the data lies in the block
    uint32_t to;    // where the value buffer lies in the MappingTable, in bytes from its start
};
struct PreparedBlock {
    alignas(16) uint8_t records[kLinkViewSize];  // as they go into the view: headers, zeroed data areas
    // 0xFF under every header byte of the records, 0 under their data and past them: the answer's
    // headers are checked all at once, in 16-byte strides, against the records sent.
    alignas(16) uint8_t headerMask[kLinkViewSize];
    size_t used;                              // bytes of records; the terminator goes here
    uint32_t reads;                           // records in the block
    PreparedRead read[kMaxPreparedReads];     // what each record's answer is decoded with
    // The copies the walk makes, grouped by their length (1 to 4 bytes; group n-1 for n), in record
    // order within a group, so each group moves its data without a test per record. Records that
    // copy nothing (no entry named, or a count of 0 or over 4) are in no group.
    PreparedCopy copy[kMaxReadCount][kMaxPreparedReads];
    uint32_t copies[kMaxReadCount];
    // Set when two records name the same value buffer: the last copy must then be the last made,
    // so the grouped copies, which are out of record order, are not used.
    int sharedBuffer;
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

// Walks a returned block of |size| bytes and copies each read request's data to the value
// buffer its destination names. The block came from another process: the walk never reads or
// writes outside it, and a record it cannot trust ends the walk or copies nothing.
void DecodeRequestBlock(uint8_t* block, size_t size);

// Decodes an answer to |expected| with exactly DecodeRequestBlock's results. While each record's
// header is still the one sent, its data goes straight to the buffer kept for it; from the first
// header the host has changed on, the rest of the block is walked as DecodeRequestBlock walks it.
void DecodePreparedBlock(uint8_t* block, size_t size, const PreparedBlock* expected);
