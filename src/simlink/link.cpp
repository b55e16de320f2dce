// The link's state and life: opening it (message id, atom, mapping, view), appending read
// requests in place in the view, one message exchange per block, and closing it again.
#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "log/log_line.h"
#include "log/timing_report.h"
#include "platform/packed_fields.h"
#include "simlink/simlink.h"

HWND SimulatorWindow;
void (*OnSimulatorWindowGone)(void);
uint32_t LinkNameNumber = 1;

// The link state. The link is open exactly while View is not null.
static HWND TargetWindow;      // where requests go; copied from SimulatorWindow at each opening
static UINT MessageId;         // "FsasmLib:IPC", registered; 0 = none held
static ATOM LinkAtom;          // the link name as a global atom; 0 = none held
static HANDLE Mapping;         // the named mapping; null = none held
static uint8_t* View;          // the whole mapping, kLinkViewSize bytes
static size_t Used;            // bytes of the view before the next record, or the terminator
static UINT SendTimeout;       // milliseconds for each send
static int32_t SendFailureFlag;  // -1 once any send has failed this run; never cleared

static const char kLinkMessageName[] = "FsasmLib:IPC";
static const uint32_t kTerminatorSize = kBlockTerminatorSize;

enum { kLinkNameSize = 40 };  // "FsasmLib:IPC:" + two 8-digit hex numbers + ':' + NUL

// The link name, the same for the whole life of the process: the atom's name and the mapping's.
static void FormatLinkName(char* name) {
    snprintf(name, kLinkNameSize, "FsasmLib:IPC:%X:%X", (unsigned)GetCurrentProcessId(), (unsigned)LinkNameNumber);
}

// Reports the failure (the box stays up until the user closes it), gives back everything the
// opening took, and returns OpenLink's failure result. The send timeout and the simulator window
// stay, so the next poll tick tries again.
static int32_t FailOpening(DWORD code, const char* text) {
    ReportError((int32_t)code, text);
    CloseLink();
    return 0;
}

int32_t OpenLink(void) {
    if (View != nullptr) return 0;
    TargetWindow = SimulatorWindow;
    SendTimeout = kLinkSendTimeout;
    if (MessageId == 0) {
        MessageId = RegisterWindowMessageA(kLinkMessageName);
        if (MessageId == 0) return 0;
    }
    char name[kLinkNameSize];
    FormatLinkName(name);
    for (int remakes = 0;; ++remakes) {
        LinkAtom = GlobalAddAtomA(name);
        DWORD code = GetLastError();
        if (LinkAtom == 0) return FailOpening(code, kLinkNoAtomText);
        Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kLinkViewSize,
                                     name);
        code = GetLastError();
        if (Mapping == nullptr) return FailOpening(code, kLinkNoMappingText);
        if (code != ERROR_ALREADY_EXISTS) break;
        CloseHandle(Mapping);
        Mapping = nullptr;
        GlobalDeleteAtom(LinkAtom);
        LinkAtom = 0;
        if (remakes == kLinkOpenRounds) return FailOpening(code, kLinkNoMappingText);
    }
    View = (uint8_t*)MapViewOfFile(Mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (View == nullptr) return FailOpening(GetLastError(), kLinkNoViewText);
    Used = 0;
    return 1;
}

// Whether a read record of |count| data bytes fits after |used| bytes of a view with room left
// for the terminator. The room is worked out first and the count held against it, so no sum can
// wrap: with a 32-bit size_t, 16 + a count near 2^32 would.
static bool ReadRequestFits(size_t used, uint32_t count) {
    size_t room = (size_t)kLinkViewSize - kTerminatorSize;
    if (used > room || room - used < kReadRequestHeader) return false;
    return count <= room - used - kReadRequestHeader;
}

// A record that starts no further into the view than this, with at most kMaxReadCount data bytes,
// fits with all kMaxReadCount of them and the terminator after: every record the cycle appends
// does, since its whole block takes about a third of the view.
static const size_t kQuickFitUsed = kLinkViewSize - kTerminatorSize - kReadRequestHeader - kMaxReadCount;

// A record: kind 1, offset, count, destination, then |count| zero bytes for the host to fill.
// The cycle appends one for every control at every cycle, so the common case costs a test and a
// few stores: a count of at most kMaxReadCount well inside the view fits at once, and its data
// is zeroed with one 8-byte store. The store's bytes past the record stay inside the view: the
// next record or the terminator is written over them, or they lie past the block's end, where
// nothing reads them. Any other record gets the full test and a zeroing of its own length.
void AppendReadRequest(uint16_t offset, uint32_t count, uint32_t destination) {
    if (View == nullptr) return;
    size_t used = Used;
    bool quick = count <= kMaxReadCount && used <= kQuickFitUsed;
    if (!quick && !ReadRequestFits(used, count)) return;
    uint8_t* at = View + used;
    StoreField(at, kReadRequestKind);
    StoreField(at + 4, offset);
    StoreField(at + 8, count);
    StoreField(at + 12, destination);
    if (quick) {
        const uint64_t zero = 0;
        memcpy(at + kReadRequestHeader, &zero, sizeof zero);
    } else {
        memset(at + kReadRequestHeader, 0, count);
    }
    Used = used + kReadRequestHeader + count;
}

// The window thread is held for the whole exchange: with a host that hangs, ten time-outs and
// ten pauses, about 22 s. That is the price of one thread and no queue: ticks that fall meanwhile
// are lost, not stacked up, so the feed resumes at once with fresh values when the host answers.
static int32_t SendRequestBlock(void) {
    StoreField(View + Used, 0);
    for (int attempt = 1; attempt <= kLinkSendAttempts; ++attempt) {
        Used = 0;
        DWORD_PTR answer = 0;
        LRESULT sent = SendMessageTimeoutA(TargetWindow, MessageId, (WPARAM)LinkAtom, 0, SMTO_BLOCK,
                                           SendTimeout, &answer);
        if (sent != 0 && answer == 1) {
            DecodeBlock(View, kLinkViewSize);
            Used = 0;
            return 1;
        }
        if (sent == 0) {
            // A simulator that has ended takes its window with it. Followed, that is no failure
            // to report or retry: the link lets go at once and the shell waits for a new window.
            // A window that still exists (a hang, a busy host) is a failure like any other, below.
            if (OnSimulatorWindowGone != nullptr && !IsWindow(TargetWindow)) {
                SendFailureFlag = -1;
                CloseLink();
                OnSimulatorWindowGone();
                return 0;
            }
            if (attempt == kLinkSendAttempts) {
                DWORD code = GetLastError();
                ReportError((int32_t)code, code != 0 ? kLinkSendFailedText : kLinkSendTimedOutText);
            }
            SendFailureFlag = -1;
        }
        // The pause follows the last attempt too: a host whose window has just gone gets that
        // much longer before the next tick's exchange, and every failing exchange takes the
        // same time whichever attempt it is.
        Sleep(kLinkRetryPause);
    }
    // A host that answers, but never 1, is a host module that does not speak this protocol: the
    // user is told to check the installation. Once any send has failed, a 0 is far more likely
    // the simulator struggling or closing than a wrong installation, and the message, which
    // would mislead, is never shown again this run.
    if (SendFailureFlag == 0) ReportError(0, kLinkWrongHostText);
    return 0;
}

// A closed link makes no exchange, so it adds none to the timing report either.
int32_t ProcessRequestBlock(void) {
    if (View == nullptr) return 0;
    int64_t begun = BeginExchangeSpan();
    int32_t answered = SendRequestBlock();
    EndExchangeSpan(begun);
    return answered;
}

void CloseLink(void) {
    TargetWindow = nullptr;
    MessageId = 0;
    if (LinkAtom != 0) {
        GlobalDeleteAtom(LinkAtom);
        LinkAtom = 0;
    }
    if (View != nullptr) {
        UnmapViewOfFile(View);
        View = nullptr;
    }
    if (Mapping != nullptr) {
        CloseHandle(Mapping);
        Mapping = nullptr;
    }
}
