/*
 * Fakes the pieces a program uses to reach a host: registered window messages, global atoms, named
 * file mappings with views, and SendMessageTimeoutA. A sender adds an atom holding a mapping's
 * name and passes that atom as wParam. SendMessageTimeoutA turns the atom back into the mapping's
 * memory and hands it to the host procedure set by SetHost, such as AnswerBlocks, AnswerZero or
 * NeverAnswer. A mapping is counted by its open handles and its views, and it is freed only when
 * both reach zero. CloseHandle reaches mapping handles through a close hook. Every table is fixed
 * in size.
 */
#include "fake_ipc.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_clock.h"
#include "fake_faults.h"
#include "fake_journal.h"
#include "simhost.h"

namespace {

const int kMaxAtoms = 16;
const int kMaxMappings = 8;
const int kMaxMappingHandles = 16;
// SendMessageTimeoutA passes the host only a mapping at least this large, and AnswerBlocks gives
// ServeBlock this size.
const size_t kViewBytes = 16384;
const DWORD kInvalidWindowHandle = 1400;  // ERROR_INVALID_WINDOW_HANDLE: no host behind the window
// The link's name gets this id, and any other name gets one of the ids after it, in the order it
// was first registered.
const UINT kLinkMessageId = 0xC101;
// Atom values are kFirstAtom plus the slot index, so slot 3 gives 0xC004.
const ATOM kFirstAtom = 0xC001;

// references counts GlobalAddAtomA calls that GlobalDeleteAtom has not yet matched.
struct FakeAtom {
    char name[64];
    int references;  // 0 = free slot
};

// Every view of one mapping returns the same memory pointer. views counts views that have not been
// unmapped.
struct FakeMapping {
    char name[64];
    uint8_t* memory;  // exactly the size asked for, so a sanitizer sees any step past it
    size_t size;
    int handles;
    int views;
};

// mapping is an index into g_mappings.
struct MappingHandle {
    HANDLE handle;  // null = free slot
    int mapping;
};

FakeAtom g_atoms[kMaxAtoms];
FakeMapping g_mappings[kMaxMappings];
MappingHandle g_handles[kMaxMappingHandles];
// Grows by one for each handle created and is never reused, so a closed handle's value never comes
// back.
uintptr_t g_nextHandle = 0x7001;
DWORD g_processId = 0xDAC;
// How many of the next successful CreateFileMappingA calls report ERROR_ALREADY_EXISTS, even when
// they make a new mapping.
int g_existsRounds;
fake::HostProc g_host;

// Looks only at live mappings and compares names exactly, with case counting.
int FindMappingByName(const char* name) {
    for (int i = 0; i < kMaxMappings; ++i) {
        if (g_mappings[i].memory != nullptr && strcmp(g_mappings[i].name, name) == 0) return i;
    }
    return -1;
}

// A mapping lives while a handle or a view holds it, as on Windows.
void ReleaseMappingIfUnused(int index) {
    FakeMapping& mapping = g_mappings[index];
    if (mapping.handles > 0 || mapping.views > 0) return;
    // Resetting the slot nulls memory, which frees the slot for CreateFileMappingA.
    delete[] mapping.memory;
    mapping = FakeMapping{};
}

// Close hook. It returns false for a handle not in the table, and a null handle never matches a
// free slot. Closing takes away one handle count, and the mapping lives on while a view still
// holds it.
bool CloseMappingHandle(HANDLE handle) {
    for (MappingHandle& entry : g_handles) {
        if (entry.handle != handle || handle == nullptr) continue;
        fake::Record("CloseHandle(mapping %s)", g_mappings[entry.mapping].name);
        int index = entry.mapping;
        entry = MappingHandle{};
        --g_mappings[index].handles;
        ReleaseMappingIfUnused(index);
        return true;
    }
    return false;
}

// The comma expression calls AddCloseHook during static initialization. The bool only gives the
// call a namespace-scope initializer.
[[maybe_unused]] const bool g_closeHookAdded = (fake::AddCloseHook(CloseMappingHandle), true);

}  // namespace

namespace fake {

void SetProcessId(DWORD id) { g_processId = id; }
void SetMappingExistsRounds(int rounds) { g_existsRounds = rounds; }
void SetHost(HostProc host) { g_host = host; }
uint8_t* OffsetSpace() { return ::OffsetSpace; }

uint8_t* MappingMemory(const char* name) {
    int index = FindMappingByName(name);
    return index < 0 ? nullptr : g_mappings[index].memory;
}

int LiveAtoms() {
    int live = 0;
    for (const FakeAtom& atom : g_atoms) live += atom.references > 0;
    return live;
}

int LiveMappingHandles() {
    int live = 0;
    for (const MappingHandle& entry : g_handles) live += entry.handle != nullptr;
    return live;
}

// Adds up the view counts, so two views of one mapping count as 2.
int LiveViews() {
    int live = 0;
    for (const FakeMapping& mapping : g_mappings) live += mapping.views;
    return live;
}

// Carries the block out with the stand-in simulator's own walk, which trusts none of it.
LRESULT AnswerBlocks(uint8_t* view, UINT, DWORD_PTR* answer) {
    *answer = view == nullptr ? 0 : ServeBlock(view, kViewBytes, kModeNormal, nullptr, 0);
    // Always reports delivery. With no usable view the answer is 0 and ServeBlock is not called.
    return 1;
}

// A host that takes every message and answers 0.
LRESULT AnswerZero(uint8_t*, UINT, DWORD_PTR* answer) {
    *answer = 0;
    return 1;
}

// Moves the fake clock on by the whole timeout before failing, so the caller sees the time a real
// timeout costs.
LRESULT NeverAnswer(uint8_t*, UINT timeout, DWORD_PTR*) {
    AdvanceClock(timeout);
    SetLastError(ERROR_TIMEOUT);
    return 0;
}

}  // namespace fake

// Registered messages as the system hands them out: one id per name, the same for every caller
// and every spelling that differs only in letter case, each in 0xC000..0xFFFF. The link's name
// keeps the id the link's tests know.
namespace {
const int kMaxMessageNames = 8;
char g_messageNames[kMaxMessageNames][64];
int g_messageNameCount;

// The link's name, in any letter case, gives kLinkMessageId. The name stored in slot i gives
// kLinkMessageId + 1 + i, so the first other name gets 0xC102, and "abc" and "ABC" share it. A new
// name is stored cut to 63 characters.
UINT MessageIdFor(const char* name) {
    if (strcasecmp(name, "FsasmLib:IPC") == 0) return kLinkMessageId;
    for (int i = 0; i < g_messageNameCount; ++i) {
        if (strcasecmp(g_messageNames[i], name) == 0) return kLinkMessageId + 1 + (UINT)i;
    }
    if (g_messageNameCount == kMaxMessageNames) abort();  // more names than any test needs
    snprintf(g_messageNames[g_messageNameCount], sizeof g_messageNames[0], "%s", name);
    return kLinkMessageId + 1 + (UINT)g_messageNameCount++;
}
}  // namespace

// Gives a test a name's id with no journal entry and no fault check.
UINT fake::RegisteredMessage(const char* name) { return MessageIdFor(name); }

UINT RegisterWindowMessageA(LPCSTR name) {
    if (fake::CallFails("RegisterWindowMessageA")) {
        fake::Record("RegisterWindowMessageA(%s) = 0", name);
        return 0;
    }
    UINT id = MessageIdFor(name);
    fake::Record("RegisterWindowMessageA(%s) = 0x%X", name, id);
    return id;
}

DWORD GetCurrentProcessId(void) { return g_processId; }

// A name already live gets its count raised and returns the same atom, compared with case
// counting. Otherwise the first free slot found during the same scan takes it. When every slot is
// live, the call fails with ERROR_NOT_ENOUGH_MEMORY.
ATOM GlobalAddAtomA(LPCSTR name) {
    if (fake::CallFails("GlobalAddAtomA")) {
        fake::Record("GlobalAddAtomA(%s) = 0", name);
        return 0;
    }
    int free = -1;
    for (int i = 0; i < kMaxAtoms; ++i) {
        if (g_atoms[i].references > 0 && strcmp(g_atoms[i].name, name) == 0) {
            ++g_atoms[i].references;
            fake::Record("GlobalAddAtomA(%s) = 0x%X", name, (unsigned)(kFirstAtom + i));
            SetLastError(ERROR_SUCCESS);
            return (ATOM)(kFirstAtom + i);
        }
        if (free < 0 && g_atoms[i].references == 0) free = i;
    }
    if (free < 0) {
        fake::Record("GlobalAddAtomA(%s) = 0", name);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    snprintf(g_atoms[free].name, sizeof g_atoms[free].name, "%s", name);
    g_atoms[free].references = 1;
    fake::Record("GlobalAddAtomA(%s) = 0x%X", name, (unsigned)(kFirstAtom + free));
    SetLastError(ERROR_SUCCESS);
    return (ATOM)(kFirstAtom + free);
}

// Returns 0 on success and the atom itself on failure. An unknown or already free atom returns
// unchanged and sets no last error. A slot becomes free when its count reaches 0.
ATOM GlobalDeleteAtom(ATOM atom) {
    fake::Record("GlobalDeleteAtom(0x%X)", (unsigned)atom);
    if (fake::CallFails("GlobalDeleteAtom")) return atom;
    // For example, 0xC003 gives index 2.
    int index = (int)atom - kFirstAtom;
    if (index < 0 || index >= kMaxAtoms || g_atoms[index].references == 0) return atom;
    --g_atoms[index].references;
    return 0;
}

// The file handle and security attributes are only journaled. A named mapping found by name is
// reused with its first size. The call fails with ERROR_NOT_ENOUGH_MEMORY when no handle slot or
// mapping slot is free, sizeHigh is nonzero, or sizeLow is 0.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR name) {
    char call[160];
    snprintf(call, sizeof call, "CreateFileMappingA(%s, %s, 0x%X, %u, %u, %s)",
             file == INVALID_HANDLE_VALUE ? "INVALID_HANDLE_VALUE" : "file",
             security == nullptr ? "NULL" : "security", (unsigned)protect, (unsigned)sizeHigh,
             (unsigned)sizeLow, name != nullptr ? name : "NULL");
    if (fake::CallFails("CreateFileMappingA")) {
        fake::Record("%s = NULL", call);
        return nullptr;
    }
    int slot = -1;
    for (int i = 0; i < kMaxMappingHandles && slot < 0; ++i) {
        if (g_handles[i].handle == nullptr) slot = i;
    }
    int index = name != nullptr ? FindMappingByName(name) : -1;
    // Worked out before a free slot is chosen. A pending round forces it true.
    bool existed = index >= 0 || g_existsRounds > 0;
    if (index < 0) {
        for (int i = 0; i < kMaxMappings && index < 0; ++i) {
            if (g_mappings[i].memory == nullptr) index = i;
        }
    }
    if (slot < 0 || index < 0 || sizeHigh != 0 || sizeLow == 0) {
        fake::Record("%s = NULL", call);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    FakeMapping& mapping = g_mappings[index];
    if (mapping.memory == nullptr) {
        snprintf(mapping.name, sizeof mapping.name, "%s", name != nullptr ? name : "");
        // Value-initialized, so a new mapping starts zeroed.
        mapping.memory = new uint8_t[sizeLow]();
        mapping.size = sizeLow;
    }
    ++mapping.handles;
    g_handles[slot] = MappingHandle{(HANDLE)g_nextHandle++, index};
    // Only successful creations use up a round.
    if (g_existsRounds > 0) --g_existsRounds;
    fake::Record("%s = %p%s", call, g_handles[slot].handle, existed ? " (exists)" : "");
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return g_handles[slot].handle;
}

// Access, offsets and byte count are only journaled. Every view starts at the mapping's first byte
// and adds one to its view count.
LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    fake::Record("MapViewOfFile(%p, 0x%X, %u, %u, %zu)", handle, (unsigned)access,
                 (unsigned)offsetHigh, (unsigned)offsetLow, (size_t)bytes);
    if (fake::CallFails("MapViewOfFile")) return nullptr;
    for (const MappingHandle& entry : g_handles) {
        if (entry.handle == handle && handle != nullptr) {
            ++g_mappings[entry.mapping].views;
            return g_mappings[entry.mapping].memory;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Finds the mapping by its base address. It takes one view off per call and then frees the mapping
// if nothing holds it. A scripted failure leaves every count as it was.
BOOL UnmapViewOfFile(LPCVOID address) {
    if (fake::CallFails("UnmapViewOfFile")) {
        fake::Record("UnmapViewOfFile(%p) failed", address);
        return FALSE;
    }
    for (int i = 0; i < kMaxMappings; ++i) {
        FakeMapping& mapping = g_mappings[i];
        if (mapping.memory != nullptr && mapping.memory == address && mapping.views > 0) {
            fake::Record("UnmapViewOfFile(%s)", mapping.name);
            --mapping.views;
            ReleaseMappingIfUnused(i);
            return TRUE;
        }
    }
    fake::Record("UnmapViewOfFile(unknown %p)", address);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// When these are off, SendMessageTimeoutA skips the journal or the fault table. With faults off,
// its calls are neither counted nor swept.
static bool g_sendJournal = true;
static bool g_sendFaults = true;

void fake::SetSendJournal(bool on) { g_sendJournal = on; }
void fake::SetSendFaults(bool on) { g_sendFaults = on; }

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, PDWORD_PTR result) {
    if (g_sendJournal) fake::Record("SendMessageTimeoutA(%p, 0x%X, 0x%zX, %zd, %u, %u)", (void*)window, message,
                 (size_t)wParam, (ptrdiff_t)lParam, flags, timeout);
    if (g_sendFaults && fake::CallFails("SendMessageTimeoutA")) return 0;
    if (g_host == nullptr) {
        SetLastError(kInvalidWindowHandle);
        return 0;
    }
    uint8_t* view = nullptr;
    // wParam is read as an atom. For example, 0xC002 is slot 1, and if that atom is live its name
    // is looked up as a mapping. Any other wParam gives the host a null view.
    int atom = (int)wParam - kFirstAtom;
    if (atom >= 0 && atom < kMaxAtoms && g_atoms[atom].references > 0) {
        int index = FindMappingByName(g_atoms[atom].name);
        if (index >= 0 && g_mappings[index].size >= kViewBytes) view = g_mappings[index].memory;
    }
    DWORD_PTR answer = 0;
    LRESULT sent = g_host(view, timeout, &answer);
    // The answer is copied out only when the host reports delivery. On failure *result is left
    // untouched.
    if (sent != 0 && result != nullptr) *result = answer;
    return sent;
}
