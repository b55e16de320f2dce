// The link against the fake system: its name, opening and its failures, the block as the host
// sees it, the ten send attempts and their reports, and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fake_clock.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "log/log.h"
#include "simlink/simlink.h"

namespace {

// Any handle value serves here. The journal prints it in hex, which is how the open-link test
// recognises sends aimed at it as "SendMessageTimeoutA(0x5150,".
HWND const kSimulator = (HWND)(uintptr_t)0x5150;
// This is the name OpenLink builds when the fake reports process id 0xDAC, as the first LinkName
// case shows. Tests that never set an id expect this name and look the mapping up by it.
const char kLinkName[] = "FsasmLib:IPC:DAC:1";
// The tests expect this text once per processing whose sends all went through but were never
// answered with 1. They expect it not at all once a send has failed.
const char kInstallationText[] = "Error: IPC message failure: not correct KAVORN installation?";

// The block as the host found it at the last send.
uint8_t g_sentBlock[kLinkViewSize];
// Counts only the calls that reached CaptureAndAnswer. It tells whether the host was reached, not
// how many sends were attempted.
int g_sends;

// Copies the view before handing it to fake::AnswerBlocks, so g_sentBlock keeps the block as the
// appends wrote it rather than as answered. A null view leaves the last capture in place.
LRESULT CaptureAndAnswer(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    ++g_sends;
    if (view != nullptr) memcpy(g_sentBlock, view, sizeof g_sentBlock);
    return fake::AnswerBlocks(view, timeout, answer);
}

// Records sit at any byte offset, e.g. the second one at 17 after a one-byte data area, so the
// word is copied out with memcpy instead of read through a cast pointer.
uint32_t FieldAt(const uint8_t* block, size_t at) {
    uint32_t value;
    memcpy(&value, block + at, sizeof value);
    return value;
}

// Every warning box shown so far whose text is exactly |text|.
int CountBoxes(const std::string& text) {
    int found = 0;
    // The journal separates arguments by commas. Wrapping the text in commas and following it with
    // the caption therefore matches only a box whose whole text is |text|, not one that merely
    // contains it.
    std::string shown = "," + text + ",Quillmere Error,";
    for (const std::string& call : fake::Calls()) {
        // rfind from position 0 is a starts-with test on the journal line.
        if (call.rfind("MessageBoxA", 0) == 0 && call.find(shown) != std::string::npos) ++found;
    }
    return found;
}

// Counts every box whatever its text, to prove that no other report came along with the expected
// one.
int CountAllBoxes() { return fake::CountCalls("MessageBoxA"); }

// Points the link at kSimulator and at the capturing host before opening, so every send of the
// test fills g_sentBlock and g_sends.
void OpenTestLink() {
    SimulatorWindow = kSimulator;
    fake::SetHost(CaptureAndAnswer);
    ASSERT_EQ(OpenLink(), 1);
}

// All three counters at zero means every atom, mapping handle and view that OpenLink took was
// given back.
void ExpectNothingHeld() {
    EXPECT_EQ(fake::LiveAtoms(), 0) << "atoms still held";
    EXPECT_EQ(fake::LiveMappingHandles(), 0) << "mapping handles still open";
    EXPECT_EQ(fake::LiveViews(), 0) << "views still mapped";
}

// The id goes between "FsasmLib:IPC:" and ":1" in upper-case hex with no padding: 0x0ABCDEF0 gives
// ABCDEF0, 0x1 gives 1, and all 32 bits set give FFFFFFFF.
TEST(LinkName, UsesProcessIdInUpperCaseHexWithoutLeadingZeros) {
    struct Case {
        DWORD processId;
        const char* name;
    } const cases[] = {
        {0xDAC, "FsasmLib:IPC:DAC:1"},
        {0x1, "FsasmLib:IPC:1:1"},
        {0x0ABCDEF0, "FsasmLib:IPC:ABCDEF0:1"},
        {0xFFFFFFFF, "FsasmLib:IPC:FFFFFFFF:1"},
    };
    for (const Case& c : cases) {
        fake::ClearCalls();
        fake::SetProcessId(c.processId);
        SimulatorWindow = kSimulator;
        // Each round closes its link at the end, since OpenLink on an open link does nothing and
        // would keep the previous name.
        ASSERT_EQ(OpenLink(), 1) << c.name;
        // CountCalls matches by prefix, so the closing parenthesis keeps a longer name from being
        // counted.
        std::string atom = std::string("GlobalAddAtomA(") + c.name + ")";
        // 0x4 is PAGE_READWRITE, and the size of 0 high and 16384 low is the whole view the block
        // tests write into.
        std::string mapping =
            std::string("CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, 0x4, 0, 16384, ") + c.name + ")";
        EXPECT_EQ(fake::CountCalls(atom), 1) << "expected one call starting " << atom;
        EXPECT_EQ(fake::CountCalls(mapping), 1) << "expected one call starting " << mapping;
        // A non-null memory under the name shows the mapping was really made with that name, not
        // only asked for.
        EXPECT_NE(fake::MappingMemory(c.name), nullptr) << c.name;
        CloseLink();
    }
    ExpectNothingHeld();
}

TEST(OpenLink, TakesMessageAtomMappingAndAWritableViewOfAllOfIt) {
    SimulatorWindow = kSimulator;
    ASSERT_EQ(OpenLink(), 1);
    const char* const taken[] = {
        "RegisterWindowMessageA(FsasmLib:IPC)",
        "GlobalAddAtomA(FsasmLib:IPC:DAC:1)",
        "CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, 0x4, 0, 16384, FsasmLib:IPC:DAC:1)",
    };
    for (const char* call : taken) EXPECT_EQ(fake::CountCalls(call), 1) << "expected one call starting " << call;
    std::vector<std::string> views = fake::CallsStartingWith("MapViewOfFile(");
    ASSERT_EQ(views.size(), 1u);
    // The first argument is the mapping handle, which varies, so only the rest is compared: 0x2 is
    // FILE_MAP_WRITE, the offsets are 0 and 0, and a size of 0 maps the whole mapping.
    EXPECT_EQ(views[0].substr(views[0].find(',')), ", 0x2, 0, 0, 0)") << "write access to the whole mapping";
    EXPECT_EQ(fake::LiveAtoms(), 1);
    EXPECT_EQ(fake::LiveMappingHandles(), 1);
    EXPECT_EQ(fake::LiveViews(), 1);
    EXPECT_EQ(CountAllBoxes(), 0);
}

TEST(OpenLink, OnAnOpenLinkReturnsZeroAndKeepsTargetAndTimeout) {
    OpenTestLink();
    size_t callsBefore = fake::Calls().size();
    SimulatorWindow = (HWND)(uintptr_t)0x9999;
    // A second open returns 0 without any system call and does not take up the new
    // SimulatorWindow. The send below still goes to kSimulator, the target fixed at the first
    // opening.
    EXPECT_EQ(OpenLink(), 0);
    EXPECT_EQ(fake::Calls().size(), callsBefore) << "an open link must not call the system";
    ASSERT_EQ(ProcessRequestBlock(), 1);
    std::vector<std::string> sends = fake::CallsStartingWith("SendMessageTimeoutA(");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].rfind("SendMessageTimeoutA(0x5150,", 0), 0u) << "sent to " << sends[0];
    const std::string timeout = ", 1, 2000)";  // SMTO_BLOCK, and the time-out of the opening
    EXPECT_EQ(sends[0].substr(sends[0].size() - timeout.size()), timeout) << sends[0];
    EXPECT_EQ(g_sends, 1) << "the host found the view through the atom";
}

TEST(OpenLink, FailingMessageRegistrationIsSilentAndRetried) {
    SimulatorWindow = kSimulator;
    // With registration failing, the open ends before any atom is made and shows no box. The
    // second open succeeds, so nothing from the first attempt stood in its way.
    fake::FailCall("RegisterWindowMessageA", 0);
    EXPECT_EQ(OpenLink(), 0);
    EXPECT_EQ(fake::CountCalls("GlobalAddAtomA"), 0);
    EXPECT_EQ(CountAllBoxes(), 0);
    EXPECT_EQ(OpenLink(), 1);
    EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA"), 2);
}

TEST(OpenLink, EachFailureIsReportedWithItsCodeAndGivesEverythingBack) {
    struct Case {
        const char* call;
        DWORD code;
        const char* report;
    } const cases[] = {
        {"GlobalAddAtomA", 8, "Error 8 reported: Can't create atom for mapped filename"},
        {"CreateFileMappingA", 5, "Error 5 reported: Can't create file mapping"},
        {"CreateFileMappingA", 0, "Error: Can't create file mapping"},
        {"MapViewOfFile", 87, "Error 87 reported: Can't get a view of the mapped file"},
    };
    SimulatorWindow = kSimulator;
    fake::SetHost(CaptureAndAnswer);
    // Each case clears the journal first, so the counts below cover one failed open and its retry.
    // A code of 0 drops the "Error N reported" form for a plain "Error:".
    for (const Case& c : cases) {
        fake::ClearCalls();
        fake::FailCall(c.call, c.code);
        EXPECT_EQ(OpenLink(), 0) << c.report;
        EXPECT_EQ(CountBoxes(c.report), 1) << "expected one box with [" << c.report << "]";
        EXPECT_EQ(CountAllBoxes(), 1) << c.report;
        ExpectNothingHeld();
        // After a failed open the link counts as closed: processing returns 0 and sends nothing.
        EXPECT_EQ(ProcessRequestBlock(), 0) << "the link must be closed after " << c.report;
        EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA"), 0) << c.report;
        // The next poll tick tries again, from the message on.
        EXPECT_EQ(OpenLink(), 1) << "retry after " << c.report;
        // Two registrations, one per open, show that the failed open forgot the message id and the
        // retry starts again from registration.
        EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA"), 2) << c.report;
        CloseLink();
    }
}

TEST(OpenLink, MapsTheViewOnlyOfTheMappingItMade) {
    SimulatorWindow = kSimulator;
    ASSERT_EQ(OpenLink(), 1);
    AppendReadRequest(0x0BC0, 2, ValueBufferReference(1, kControlX));
    uint8_t* memory = fake::MappingMemory(kLinkName);
    ASSERT_NE(memory, nullptr);
    // The request appended after opening lands at byte 0 of the memory behind kLinkName, so the
    // view written to belongs to the mapping made under the link's name.
    EXPECT_EQ(FieldAt(memory, 0), 1u) << "the request must be written into the named mapping";
    EXPECT_EQ(FieldAt(memory, 4), 0x0BC0u);
}

TEST(OpenLink, RemakesAMappingThatAlreadyExisted) {
    SimulatorWindow = kSimulator;
    // The fake reports the mapping as already existing for the first two creations. Each time,
    // OpenLink closes that handle and deletes its atom before trying again: three creations and
    // atoms, two closes and deletes, and one of each still held.
    fake::SetMappingExistsRounds(2);
    ASSERT_EQ(OpenLink(), 1);
    EXPECT_EQ(fake::CountCalls("CreateFileMappingA"), 3);
    EXPECT_EQ(fake::CountCalls("GlobalAddAtomA(FsasmLib:IPC:DAC:1)"), 3);
    EXPECT_EQ(fake::CountCalls("CloseHandle(mapping FsasmLib:IPC:DAC:1)"), 2);
    EXPECT_EQ(fake::CountCalls("GlobalDeleteAtom"), 2);
    EXPECT_EQ(fake::LiveAtoms(), 1);
    EXPECT_EQ(fake::LiveMappingHandles(), 1);
    EXPECT_EQ(fake::LiveViews(), 1);
    EXPECT_EQ(CountAllBoxes(), 0);
    // Within the rounds the last one still succeeds.
    CloseLink();
    fake::ClearCalls();
    // With kLinkOpenRounds existing rounds the open still succeeds, on creation kLinkOpenRounds +
    // 1, the last one allowed.
    fake::SetMappingExistsRounds(kLinkOpenRounds);
    EXPECT_EQ(OpenLink(), 1);
    EXPECT_EQ(fake::CountCalls("CreateFileMappingA"), kLinkOpenRounds + 1);
}

TEST(OpenLink, GivesUpOnAMappingThatKeepsExisting) {
    SimulatorWindow = kSimulator;
    // Past the allowed rounds OpenLink stops after kLinkOpenRounds + 1 creations. It reports 183
    // (ERROR_ALREADY_EXISTS), maps no view and holds nothing.
    fake::SetMappingExistsRounds(1000);
    EXPECT_EQ(OpenLink(), 0);
    EXPECT_EQ(fake::CountCalls("CreateFileMappingA"), kLinkOpenRounds + 1);
    EXPECT_EQ(CountBoxes("Error 183 reported: Can't create file mapping"), 1);
    EXPECT_EQ(CountAllBoxes(), 1);
    EXPECT_EQ(fake::CountCalls("MapViewOfFile"), 0);
    ExpectNothingHeld();
    fake::SetMappingExistsRounds(0);
    EXPECT_EQ(OpenLink(), 1) << "the next tick must try again";
}

TEST(CloseLink, GivesUpAtomViewAndMappingAndIsSafeTwice) {
    OpenTestLink();
    fake::ClearCalls();
    CloseLink();
    EXPECT_EQ(fake::CountCalls("GlobalDeleteAtom("), 1);
    EXPECT_EQ(fake::CountCalls("UnmapViewOfFile(FsasmLib:IPC:DAC:1)"), 1);
    EXPECT_EQ(fake::CountCalls("CloseHandle(mapping FsasmLib:IPC:DAC:1)"), 1);
    ExpectNothingHeld();
    size_t callsAfterFirst = fake::Calls().size();
    CloseLink();
    // A second close finds nothing to give back and makes no call at all.
    EXPECT_EQ(fake::Calls().size(), callsAfterFirst) << "a second close must call nothing";
    // The message id was forgotten: opening again registers it again.
    EXPECT_EQ(OpenLink(), 1);
    // The journal was cleared before the first close, so a single registration here proves the
    // close dropped the message id.
    EXPECT_EQ(fake::CountCalls("RegisterWindowMessageA"), 1);
}

TEST(CloseLink, OnANeverOpenedLinkCallsNothing) {
    CloseLink();
    EXPECT_TRUE(fake::Calls().empty()) << "first call: " << fake::Calls().front();
}

// Requests of the given counts, in a row; where each starts and where the terminator lies.
TEST(RequestBlock, RecordsArePackedOneAfterAnother) {
    // Each record is a 16-byte header of four 32-bit words (kind, offset, count, destination),
    // then count data bytes; a 4-byte zero ends the block. For counts 1, 3, 4 the starts are 0,
    // 0+16+1 = 17 and 17+16+3 = 36, with the terminator at 36+16+4 = 56. With no requests it sits
    // at byte 0.
    struct Case {
        std::vector<uint32_t> counts;
        std::vector<size_t> starts;
        size_t terminator;
    } const cases[] = {
        {{1, 3, 4}, {0, 17, 36}, 56},
        {{0}, {0}, 16},
        {{0, 0, 2}, {0, 16, 32}, 50},
        {{}, {}, 0},
        {{4, 4, 4, 4}, {0, 20, 40, 60}, 80},
    };
    OpenTestLink();
    for (const Case& c : cases) {
        // Filling the capture with 0xEE keeps a zero left by an earlier case from passing as this
        // case's terminator.
        memset(g_sentBlock, 0xEE, sizeof g_sentBlock);
        uint16_t offset = 0x0100;
        for (size_t i = 0; i < c.counts.size(); ++i) {
            // Offsets and destinations differ by index, so each field checked below can be traced
            // to the request that wrote it.
            AppendReadRequest((uint16_t)(offset + i), c.counts[i], ValueBufferReference(2, (int)i));
        }
        ASSERT_EQ(ProcessRequestBlock(), 1);
        for (size_t i = 0; i < c.counts.size(); ++i) {
            size_t at = c.starts[i];
            EXPECT_EQ(FieldAt(g_sentBlock, at), 1u) << "kind of request " << i << " at byte " << at;
            EXPECT_EQ(FieldAt(g_sentBlock, at + 4), offset + i) << "offset of request " << i;
            EXPECT_EQ(FieldAt(g_sentBlock, at + 8), c.counts[i]) << "count of request " << i;
            EXPECT_EQ(FieldAt(g_sentBlock, at + 12), ValueBufferReference(2, (int)i))
                << "destination of request " << i;
        }
        EXPECT_EQ(FieldAt(g_sentBlock, c.terminator), 0u) << "terminator at byte " << c.terminator;
    }
}

TEST(RequestBlock, DataAreasGoOutAsZerosAndComeBackFilled) {
    OpenTestLink();
    uint8_t* space = fake::OffsetSpace();
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
    // The four bytes at 0x0BC0 are one more than requested, so the fourth must not arrive. At
    // 0xFFFE a count of 2 reaches exactly 0xFFFF.
    memcpy(space + 0x0BC0, bytes, 4);
    memcpy(space + 0xFFFE, bytes, 2);
    uint8_t* memory = fake::MappingMemory(kLinkName);
    memset(memory, 0xAB, kLinkViewSize);  // what an earlier exchange might have left
    AppendReadRequest(0x0BC0, 3, ValueBufferReference(1, kControlX));
    AppendReadRequest(0xFFFE, 2, ValueBufferReference(16, kControlPov4));
    // Each record's data area is zeroed on append, even over the 0xAB. The second record starts at
    // 19: the first's 16 header bytes plus its 3 data bytes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(memory[16 + i], 0) << "data byte " << i << " before the send";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(memory[19 + 16 + i], 0) << "data byte " << i << " of request 2";
    ASSERT_EQ(ProcessRequestBlock(), 1);
    const uint8_t* x = MappingTable[1][kControlX].valueBuffer;
    // Only three bytes were asked for, so the buffer's fourth byte stays 0 even though the offset
    // space holds 0x44 there.
    EXPECT_EQ(std::vector<uint8_t>(x, x + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00}));
    const uint8_t* pov = MappingTable[16][kControlPov4].valueBuffer;
    EXPECT_EQ(std::vector<uint8_t>(pov, pov + 4), (std::vector<uint8_t>{0x11, 0x22, 0x00, 0x00}));
}

TEST(RequestBlock, AnEmptyBlockIsStillSent) {
    OpenTestLink();
    memset(g_sentBlock, 0xEE, sizeof g_sentBlock);
    EXPECT_EQ(ProcessRequestBlock(), 1);
    EXPECT_EQ(g_sends, 1);
    // With no requests the first word sent is the terminator, and the send still happens once.
    EXPECT_EQ(FieldAt(g_sentBlock, 0), 0u);
}

TEST(RequestBlock, AppendingDropsARequestThatWouldNotFitWithItsTerminator) {
    OpenTestLink();
    // 819 requests of 20 bytes fill 16380 bytes, leaving exactly the terminator's 4.
    const int fitting = (kLinkViewSize - 4) / 20;
    // Five more requests than fit are appended, then a zero-count one. All six are dropped, since
    // even a bare 16-byte header cannot fit in the 4 bytes left for the terminator.
    for (int i = 0; i < fitting + 5; ++i) AppendReadRequest((uint16_t)i, 4, ValueBufferReference(1, 0));
    AppendReadRequest(1, 0, 0);
    ASSERT_EQ(ProcessRequestBlock(), 1);
    EXPECT_EQ(FieldAt(g_sentBlock, (size_t)(fitting - 1) * 20), 1u) << "last fitting request";
    EXPECT_EQ(FieldAt(g_sentBlock, (size_t)(fitting - 1) * 20 + 4), (uint32_t)(fitting - 1));
    EXPECT_EQ(FieldAt(g_sentBlock, (size_t)fitting * 20), 0u) << "terminator at byte 16380";
}

// Counts a record cannot hold, on either bitness: near 2^32, where 16 + count wraps in a 32-bit
// size_t, and just past the room an empty view leaves; and the largest count that fits.
struct CountCase {
    const char* what;
    uint32_t count;
    bool fits;
};
// An empty view leaves 16384 - 4 for the terminator - 16 for the header = 16364 data bytes. So
// 16364 fits and 16365 is refused.
const CountCase kCountCases[] = {
    {"UINT32_MAX", 0xFFFFFFFFu, false},
    {"UINT32_MAX - 15: 16 + count wraps to 0", 0xFFFFFFF0u, false},
    {"UINT32_MAX - 14: 16 + count wraps to 1", 0xFFFFFFF1u, false},
    {"UINT32_MAX - 16: 16 + count is 2^32 - 1", 0xFFFFFFEFu, false},
    {"2^31", 0x80000000u, false},
    {"one past the room of an empty view", kLinkViewSize - 4 - 16 + 1, false},
    {"exactly the room of an empty view", kLinkViewSize - 4 - 16, true},
};

TEST(RequestBlock, AppendingRefusesACountThatDoesNotFitWhateverTheBitness) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.what);
        // Each case opens a fresh link, so a refused count leaves the block empty with the
        // terminator at byte 0.
        OpenTestLink();
        AppendReadRequest(0x0BC0, c.count, ValueBufferReference(1, kControlX));
        ASSERT_EQ(ProcessRequestBlock(), 1);
        EXPECT_EQ(FieldAt(g_sentBlock, 0), c.fits ? (uint32_t)kReadRequestKind : 0u)
            << "first word of the block sent: a read record when the count fits, else the terminator";
        if (c.fits) {
            EXPECT_EQ(FieldAt(g_sentBlock, 8), c.count) << "the record's count";
        }
        CloseLink();
    }
}

// After one 20-byte record the room is 20 bytes smaller: none of the counts fits any more, the
// largest that did included, and the record before stays as it was.
TEST(RequestBlock, AppendingAfterARecordRefusesWhatNoLongerFits) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.what);
        OpenTestLink();
        // The first record takes 20 bytes (16 header, 4 data), so the room drops to 16344. Even
        // the 16364 that fitted before is refused, leaving the terminator at byte 20.
        AppendReadRequest(0x0BC0, 4, ValueBufferReference(1, kControlX));
        AppendReadRequest(0x0BC4, c.count, ValueBufferReference(1, kControlY));
        ASSERT_EQ(ProcessRequestBlock(), 1);
        EXPECT_EQ(FieldAt(g_sentBlock, 4), 0x0BC0u) << "the first record's offset";
        EXPECT_EQ(FieldAt(g_sentBlock, 20), 0u) << "the terminator right after the first record";
        CloseLink();
    }
}

TEST(RequestBlock, AppendingOnAClosedLinkDoesNothing) {
    // On a link never opened, appending makes no system call.
    AppendReadRequest(0x0BC0, 2, ValueBufferReference(1, 0));
    EXPECT_TRUE(fake::Calls().empty());
    OpenTestLink();
    CloseLink();
    AppendReadRequest(0x0BC0, 2, ValueBufferReference(1, 0));  // the view is gone: a sanitizer would see a write
    EXPECT_EQ(ProcessRequestBlock(), 0);
}

TEST(ProcessRequestBlock, OnAClosedLinkReturnsZeroAndSendsNothing) {
    SimulatorWindow = kSimulator;
    fake::SetHost(CaptureAndAnswer);
    // With no open link, processing returns 0 with no send, no pause and no box, even though a
    // target and a host are set.
    EXPECT_EQ(ProcessRequestBlock(), 0);
    EXPECT_EQ(g_sends, 0);
    EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA"), 0);
    EXPECT_EQ(fake::SleepCount(), 0);
    EXPECT_EQ(CountAllBoxes(), 0);
}

TEST(ProcessRequestBlock, TenFailedSendsGiveOneReportTenPausesAndNeverTheInstallationMessage) {
    struct Case {
        DWORD code;
        const char* report;
    } const cases[] = {
        {1400, "Error 1400 reported: failed to send message to KAVORN"},
        {0, "Error: message to KAVORN timed out"},
    };
    for (const Case& c : cases) {
        fake::ClearCalls();
        // Closing first gives each case a freshly opened link, since opening an already open link
        // does nothing.
        CloseLink();
        OpenTestLink();
        int sleepsBefore = fake::SleepCount();
        uint32_t before = fake::Now();
        // Every one of the kLinkSendAttempts sends fails with c.code. Each attempt ends with a 200
        // ms pause, so the fake clock moves 10 × 200 = 2000 ms.
        fake::FailCall("SendMessageTimeoutA", c.code, 1, kLinkSendAttempts);
        EXPECT_EQ(ProcessRequestBlock(), 0) << c.report;
        EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA"), kLinkSendAttempts) << c.report;
        EXPECT_EQ(fake::SleepCount() - sleepsBefore, kLinkSendAttempts) << c.report;
        EXPECT_EQ(fake::CountCalls("Sleep(200)"), kLinkSendAttempts) << c.report;
        EXPECT_EQ(fake::Now() - before, 2000u) << c.report;
        EXPECT_EQ(CountBoxes(c.report), 1) << "expected one box with [" << c.report << "]";
        EXPECT_EQ(CountAllBoxes(), 1) << c.report;
        // The report belongs to the tenth attempt: after its send, before its pause.
        const std::vector<std::string>& calls = fake::Calls();
        // Remembers the journal index of the last box and of the last send, to check the order of
        // the report and the attempts.
        size_t box = 0, lastSend = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("MessageBoxA", 0) == 0) box = i;
            if (calls[i].rfind("SendMessageTimeoutA", 0) == 0) lastSend = i;
        }
        EXPECT_GT(box, lastSend) << c.report;
        EXPECT_EQ(calls.back(), "Sleep(200)") << "the tenth attempt ends with its pause";
        // From now on a host that never answers 1 goes unreported.
        fake::SetHost(fake::AnswerZero);
        EXPECT_EQ(ProcessRequestBlock(), 0);
        EXPECT_EQ(CountBoxes(kInstallationText), 0) << "installation message after a failed send";
        EXPECT_EQ(CountAllBoxes(), 1);
    }
}

TEST(ProcessRequestBlock, OnlyTheTenthFailureIsReported) {
    OpenTestLink();
    // Nine sends fail, the tenth is answered 0: no report at all, since a send failed.
    fake::FailCall("SendMessageTimeoutA", 5, 1, kLinkSendAttempts - 1);
    fake::SetHost(fake::AnswerZero);
    EXPECT_EQ(ProcessRequestBlock(), 0);
    EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA"), kLinkSendAttempts);
    EXPECT_EQ(CountAllBoxes(), 0) << (fake::Calls().empty() ? "" : fake::Calls().back());
}

TEST(ProcessRequestBlock, AFailedSendThenAnAnswerOfOneSucceeds) {
    OpenTestLink();
    // Three sends fail and the fourth is answered 1. That makes four sends but only three pauses,
    // since a successful attempt is not followed by one, and the byte at 0x0300 reaches the
    // mapping table.
    fake::FailCall("SendMessageTimeoutA", 5, 1, 3);
    fake::OffsetSpace()[0x0300] = 0x7F;
    AppendReadRequest(0x0300, 1, ValueBufferReference(3, kControlZ));
    EXPECT_EQ(ProcessRequestBlock(), 1);
    EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA"), 4);
    EXPECT_EQ(fake::CountCalls("Sleep(200)"), 3);
    EXPECT_EQ(MappingTable[3][kControlZ].valueBuffer[0], 0x7F);
    EXPECT_EQ(CountAllBoxes(), 0);
}

TEST(ProcessRequestBlock, AHostThatNeverAnswersHoldsTwentyTwoVirtualSeconds) {
    OpenTestLink();
    fake::SetHost(fake::NeverAnswer);
    uint32_t before = fake::Now();
    EXPECT_EQ(ProcessRequestBlock(), 0);
    // 22000 ms is ten attempts, each costing the 2000 ms time-out plus a 200 ms pause. A send that
    // times out is reported with 1460 (ERROR_TIMEOUT).
    EXPECT_EQ(fake::Now() - before, 22000u);
    EXPECT_EQ(CountBoxes("Error 1460 reported: failed to send message to KAVORN"), 1);
    EXPECT_EQ(CountAllBoxes(), 1);
}

// The send itself succeeds (non-zero return), but the answer is 2: neither a failure nor the
// expected 1.
LRESULT AnswerTwo(uint8_t*, UINT, DWORD_PTR* answer) {
    *answer = 2;
    return 1;
}

TEST(ProcessRequestBlock, AnswersOtherThanOneGiveTheInstallationMessageOncePerProcessing) {
    struct Case {
        fake::HostProc host;
        const char* name;
    } const cases[] = {{fake::AnswerZero, "answer 0"}, {AnswerTwo, "answer 2"}};
    OpenTestLink();
    // The box count grows by one per case, so each processing gives one installation message, not
    // one per attempt.
    int expectedBoxes = 0;
    for (const Case& c : cases) {
        fake::SetHost(c.host);
        int sendsBefore = fake::CountCalls("SendMessageTimeoutA");
        int sleepsBefore = fake::SleepCount();
        // 0x5A is a marker. An exchange in which no answer was 1 copies nothing back, so the
        // marker must survive.
        MappingTable[1][kControlX].valueBuffer[0] = 0x5A;
        AppendReadRequest(0x0BC0, 1, ValueBufferReference(1, kControlX));
        EXPECT_EQ(ProcessRequestBlock(), 0) << c.name;
        ++expectedBoxes;
        EXPECT_EQ(fake::CountCalls("SendMessageTimeoutA") - sendsBefore, kLinkSendAttempts) << c.name;
        EXPECT_EQ(fake::SleepCount() - sleepsBefore, kLinkSendAttempts) << c.name;
        EXPECT_EQ(CountBoxes(kInstallationText), expectedBoxes) << c.name;
        EXPECT_EQ(CountAllBoxes(), expectedBoxes) << c.name;
        EXPECT_EQ(MappingTable[1][kControlX].valueBuffer[0], 0x5A) << "a failed exchange copies nothing";
    }
    // The same view is sent on every retry, and the block stays in it afterwards.
    uint8_t* memory = fake::MappingMemory(kLinkName);
    // The block stays in the view after the ten retries: kind 1, offset 0x0BC0, and the terminator
    // at 17 after a one-byte data area.
    EXPECT_EQ(FieldAt(memory, 0), 1u);
    EXPECT_EQ(FieldAt(memory, 4), 0x0BC0u);
    EXPECT_EQ(FieldAt(memory, 17), 0u);
}

// Whatever the outcome, the next request goes to the view's start.
TEST(ProcessRequestBlock, LeavesTheWritePositionAtTheViewsStart) {
    struct Case {
        const char* name;
        fake::HostProc host;
        int failedSends;
        int32_t result;
    } const cases[] = {
        {"answered 1", CaptureAndAnswer, 0, 1},
        {"answered 0", fake::AnswerZero, 0, 0},
        {"sends failed", CaptureAndAnswer, kLinkSendAttempts, 0},
    };
    OpenTestLink();
    for (const Case& c : cases) {
        fake::SetHost(c.host);
        if (c.failedSends) fake::FailCall("SendMessageTimeoutA", 5, 1, c.failedSends);
        AppendReadRequest(0x0111, 2, ValueBufferReference(1, 1));
        AppendReadRequest(0x0222, 2, ValueBufferReference(1, 2));
        EXPECT_EQ(ProcessRequestBlock(), c.result) << c.name;
        // Switched back so the second processing is captured and succeeds, whatever the first case
        // did.
        fake::SetHost(CaptureAndAnswer);
        AppendReadRequest(0x0ABC, 1, ValueBufferReference(1, 3));
        ASSERT_EQ(ProcessRequestBlock(), 1) << c.name;
        // 0x0ABC at byte 4 and the terminator at byte 17 show the new request was written at byte
        // 0, not after the two earlier ones.
        EXPECT_EQ(FieldAt(g_sentBlock, 4), 0x0ABCu) << "first request after " << c.name;
        EXPECT_EQ(FieldAt(g_sentBlock, 17), 0u) << "terminator after " << c.name;
    }
}

// A host that hands back a damaged block: a kind of 3 after the first request.
LRESULT AnswerWithDamage(uint8_t* view, UINT timeout, DWORD_PTR* answer) {
    // Answers normally first, then writes 3 over the second record's kind at byte 17 (16-byte
    // header plus one data byte).
    fake::AnswerBlocks(view, timeout, answer);
    uint32_t three = 3;
    memcpy(view + 17, &three, sizeof three);
    return 1;
}

TEST(ProcessRequestBlock, AnUnknownKindEndsDecodingButTheExchangeSucceeds) {
    OpenTestLink();
    fake::SetHost(AnswerWithDamage);
    fake::OffsetSpace()[0x10] = 0x21;
    fake::OffsetSpace()[0x20] = 0x42;
    AppendReadRequest(0x10, 1, ValueBufferReference(4, 0));
    AppendReadRequest(0x20, 1, ValueBufferReference(4, 1));
    // Decoding stops at the unknown kind, yet the exchange returns 1 with no box. The first
    // request's byte arrives, the second's buffer stays 0, and the word at 17 reads 0 afterwards.
    EXPECT_EQ(ProcessRequestBlock(), 1);
    EXPECT_EQ(MappingTable[4][0].valueBuffer[0], 0x21);
    EXPECT_EQ(MappingTable[4][1].valueBuffer[0], 0x00) << "a request after the bad kind was copied";
    EXPECT_EQ(FieldAt(fake::MappingMemory(kLinkName), 17), 0u) << "the bad kind must read 0 now";
    EXPECT_EQ(CountAllBoxes(), 0);
}

}  // namespace
