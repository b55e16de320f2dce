// A fake of what the simulator link asks of the system: the registered message, the process id,
// global atoms, named mappings with real 16384-byte views, and SendMessageTimeoutA handing each
// request to an in-process host that a test chooses. Every call is recorded in the journal, and
// each can be made to fail through the fault table (fake_faults.h).
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace fake {

// Whether SendMessageTimeoutA is written to the journal (default true). A benchmark turns it
// off so that it times the link, not the journal.
void SetSendJournal(bool on);
// Whether SendMessageTimeoutA asks the fault table whether to fail (default true). A benchmark
// turns it off, so that the look-up by name, which is this fake's bookkeeping and no part of a
// send, stays out of the link's time.
void SetSendFaults(bool on);

// The id RegisterWindowMessageA gives |name| (registering it if no one has yet), as another
// program that registers the same name gets it; nothing is journalled.
UINT RegisteredMessage(const char* name);

// The id GetCurrentProcessId gives (default 0xDAC).
void SetProcessId(DWORD id);

// The next |rounds| CreateFileMappingA calls find their name taken: they hand out a handle and
// leave ERROR_ALREADY_EXISTS.
void SetMappingExistsRounds(int rounds);

// The host behind the simulator window. It gets the view that the atom in wParam names (null
// when the atom or its mapping is unknown), the time-out of the send, and the answer to set;
// its return value is SendMessageTimeoutA's, with the last error as it leaves it.
typedef LRESULT (*HostProc)(uint8_t* view, UINT timeout, DWORD_PTR* answer);
void SetHost(HostProc host);

// Ready-made hosts. AnswerBlocks carries out the block against OffsetSpace() (reads into the
// view, writes into the space), checking every bound, and answers 1. AnswerZero answers 0.
// NeverAnswer lets the time-out pass on the virtual clock and fails with ERROR_TIMEOUT.
LRESULT AnswerBlocks(uint8_t* view, UINT timeout, DWORD_PTR* answer);
LRESULT AnswerZero(uint8_t* view, UINT timeout, DWORD_PTR* answer);
LRESULT NeverAnswer(uint8_t* view, UINT timeout, DWORD_PTR* answer);

// The simulator's 64 KiB of offsets that AnswerBlocks reads from and writes into.
uint8_t* OffsetSpace();

// The memory of the live mapping called |name|, or null when there is none.
uint8_t* MappingMemory(const char* name);

// What is held right now: atoms, mapping handles and mapped views.
int LiveAtoms();
int LiveMappingHandles();
int LiveViews();

}  // namespace fake
