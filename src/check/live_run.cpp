// The loop of --live and --watch: finds the simulator's window as the program does when it follows
// the simulator, reads through the program's request path on a link of its own name every poll
// period, and shows what it read: one table redrawn in place on a console, a block of plain lines
// a second anywhere else. Nothing here logs, shows a box, calls the driver or writes a file: the
// link's failures come back in words (SayErrorInstead), and the log is closed before it opens.
#include <cstring>

#include "check/live.h"
#include "config/config.h"
#include "feeder/feeder.h"
#include "log/log.h"
#include "log/log_line.h"
#include "simlink/simlink.h"

namespace {

// The link's name's second number: the program's is 1, so the two never meet, whatever the ids.
const uint32_t kLiveLinkNumber = 2;
// How long a close of the console waits for the run's end to be written (the system allows 5 s).
const DWORD kCloseWait = 4000;
// The longest sleep in one piece, so Ctrl+C ends a run with a long poll period at once.
const DWORD kSleepSlice = 100;
const uint32_t kRedrawSpacing = 100;  // milliseconds between two frames on a console
const uint32_t kBlockSpacing = 1000;  // ... between two blocks of plain lines
// Read requests one exchange can carry for --watch: each lands in one value buffer of the table.
const uint32_t kBuffersPerExchange = kDeviceCount * kControlCount;

volatile LONG StopAsked;  // the console's control handler says: end
HANDLE RunEnded;          // set once the end is written, for a close that waits for it
const LiveRequest* Request;
LiveOutcome* Outcome;
FILE* Out;
uint32_t StartedAt;       // GetTickCount at the start
int Waiting;              // the latest word said was that the simulator is not there
std::string Status;       // the latest word, shown on a console's frame

// The console, when the output is one.
int OnConsole;
HANDLE Console;
COORD Origin;             // where the frame's first line begins
int FrameStarted;
int FrameLines;           // the most lines a frame has taken, so a shorter one clears the rest
SHORT ConsoleWidth;

uint32_t Elapsed(void) { return GetTickCount() - StartedAt; }

// Says |text|: on a console's next frame, as a stamped line elsewhere, on standard error beside
// JSON (which is all standard output carries then).
void Say(const char* text) {
    Status = text;
    if (Request->json) {
        fprintf(stderr, "%s\n", text);
    } else if (!OnConsole) {
        fprintf(Out, "%7.1f s  %s\n", Elapsed() / 1000.0, text);
        fflush(Out);
    }
}

BOOL WINAPI StopOnControl(DWORD event) {
    StopAsked = 1;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // A close, log-off or shut-down ends the process once this returns: the loop gets the time to
    // write the end first, which output going to a file keeps.
    if (RunEnded != nullptr) WaitForSingleObject(RunEnded, kCloseWait);
    return TRUE;
}

// The link's reports (a failed opening, a send that failed ten times, a host that answers 0),
// told in words, each once while it repeats.
void NoteLinkError(const char* report) {
    if (Outcome->linkErrors.empty() || Outcome->linkErrors.back() != report) Outcome->linkErrors.push_back(report);
    Say(report);
}

// A send found the window gone: the link has let go already, and the next poll looks again.
void NoteSimulatorGone(void) {
    SimulatorWindow = nullptr;
    Waiting = 1;
    Say(kSimulatorEndedText);
}

// Looks for the simulator's window while there is none, and notices one that has gone, saying so
// once each time.
void FollowSimulatorWindow(void) {
    if (SimulatorWindow != nullptr && !IsWindow(SimulatorWindow)) {
        CloseLink();
        SimulatorWindow = nullptr;
        Waiting = 1;
        Say(kSimulatorEndedText);
    }
    if (SimulatorWindow != nullptr) return;
    SimulatorWindow = FindWindowExA(nullptr, nullptr, "FS98MAIN", nullptr);
    if (SimulatorWindow == nullptr) {
        if (!Waiting) Say(kSimulatorWaitingText);
        Waiting = 1;
        return;
    }
    Waiting = 0;
    Outcome->simulatorFound = 1;
    Say(kSimulatorFoundText);
}

// --live: the block the program's cycle builds (one read per configured entry with an offset,
// devices ascending, controls in index order), then each key's value and each device's report.
void ReadKeys(void) {
    AppendReads();
    if (!ProcessRequestBlock()) return;
    Outcome->exchanges += 1;
    // Every device has had its first report: the conversions read the values, not the initial ones.
    for (int d = 1; d <= kDeviceCount; ++d) DeviceStates[d].primed = (ConfiguredMask >> (d - 1)) & 1u;
    for (LiveKey& key : Outcome->keys) {
        const MappingEntry* entry = &MappingTable[key.device][key.control];
        memcpy(key.entry.valueBuffer, entry->valueBuffer, sizeof key.entry.valueBuffer);
        NoteLiveValue(&key, ReadLiveValue(entry, key.control, key.fourWay));
    }
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        DeviceReport* report = &Outcome->reports[(size_t)d];
        *report = DeviceReport{};
        report->device = (uint8_t)d;
        ConvertAxes(d, report);
        ConvertButtonGroups(d, report);
        ConvertHats(d, report->pov);
    }
}

// --watch: the span in reads of up to 8 bytes, each into a value buffer of the table (which --watch
// keeps for this alone), as many exchanges as the span takes (two for more than 2048 bytes).
void ReadSpan(void) {
    static uint8_t bytes[kWatchMostBytes];
    uint32_t from = Request->from, span = Request->to - Request->from;
    uint32_t reads = (span + kMaxReadCount - 1) / kMaxReadCount;
    for (uint32_t first = 0; first < reads; first += kBuffersPerExchange) {
        uint32_t last = first + kBuffersPerExchange < reads ? first + kBuffersPerExchange : reads;
        for (uint32_t r = first; r < last; ++r) {
            uint32_t at = r * kMaxReadCount, slot = r - first;
            uint32_t count = span - at < (uint32_t)kMaxReadCount ? span - at : (uint32_t)kMaxReadCount;
            AppendReadRequest((uint16_t)(from + at), count,
                              ValueBufferReference(1 + (int)(slot / kControlCount), (int)(slot % kControlCount)));
        }
        if (!ProcessRequestBlock()) return;
        Outcome->exchanges += 1;
        for (uint32_t r = first; r < last; ++r) {
            uint32_t at = r * kMaxReadCount, slot = r - first;
            uint32_t count = span - at < (uint32_t)kMaxReadCount ? span - at : (uint32_t)kMaxReadCount;
            memcpy(bytes + at, MappingTable[1 + slot / kControlCount][slot % kControlCount].valueBuffer, count);
        }
    }
    NoteWatchBytes(&Outcome->watch, bytes);
}

std::string TitleLine(void) {
    char text[200];
    char length[40] = "";
    if (Request->seconds != 0) snprintf(length, sizeof length, " of %u", (unsigned)Request->seconds);
    if (Request->watch) {
        snprintf(text, sizeof text, "quillmere-check --watch %04X-%04X: every %u ms, %.1f s%s (Ctrl+C ends)",
                 (unsigned)Request->from, (unsigned)Request->to, (unsigned)Request->pollPeriod, Elapsed() / 1000.0, length);
    } else {
        snprintf(text, sizeof text, "quillmere-check --live %s: every %u ms, %.1f s%s (Ctrl+C ends)",
                 Request->shownName.c_str(), (unsigned)Request->pollPeriod, Elapsed() / 1000.0, length);
    }
    return text;
}

// What a frame or a block shows below its title: the rows, or the candidates so far.
void AddBody(std::vector<std::string>* lines) {
    if (Request->watch) {
        std::vector<WatchCandidate> candidates;
        if (Outcome->watch.samples != 0) candidates = RankWatchCandidates(&Outcome->watch);
        if (candidates.empty()) {
            lines->push_back(Outcome->watch.samples == 0 ? "no reading yet"
                                                         : "no byte has changed yet: move the control");
            return;
        }
        std::string table = FormatWatchTable(candidates, kWatchFieldsShown);
        size_t at = 0;
        for (size_t end; (end = table.find('\n', at)) != std::string::npos; at = end + 1) {
            lines->push_back(table.substr(at, end - at));
        }
        return;
    }
    lines->push_back(FormatLiveHeading());
    int marked = 0;
    for (const LiveKey& key : Outcome->keys) {
        const DeviceReport* report = Outcome->exchanges != 0 ? &Outcome->reports[(size_t)key.device] : nullptr;
        lines->push_back(FormatLiveRow(&key, report));
        marked |= LiesOutsideRange(&key);
    }
    if (marked) lines->push_back("! the raw value lies outside the key's range: the axis stands at that end");
}

// Writes the frame over the last one: the cursor goes back to the frame's first line and every
// line is written to the console's width, so nothing of the last frame stays. The classic console
// calls work alike on Windows 7 to 11, in a terminal's tab and under Wine.
void DrawFrame(void) {
    std::vector<std::string> lines;
    lines.push_back(TitleLine());
    char status[160];
    snprintf(status, sizeof status, "%s; %u exchange%s answered", Status.c_str(), (unsigned)Outcome->exchanges,
             Outcome->exchanges == 1 ? "" : "s");
    lines.push_back(status);
    lines.push_back("");
    AddBody(&lines);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!FrameStarted) {
        if (!GetConsoleScreenBufferInfo(Console, &info)) return;
        Origin = COORD{0, info.dwCursorPosition.Y};
        ConsoleWidth = info.dwSize.X > 1 ? info.dwSize.X : 80;
        FrameStarted = 1;
    }
    if ((int)lines.size() > FrameLines) FrameLines = (int)lines.size();
    while ((int)lines.size() < FrameLines) lines.push_back("");
    std::string text;
    size_t width = (size_t)ConsoleWidth - 1;  // a full line would wrap the cursor onto the next
    for (std::string& line : lines) {
        if (line.size() > width) line.resize(width);
        text += line;
        text.append(width - line.size(), ' ');
        text += "\r\n";
    }
    SetConsoleCursorPosition(Console, Origin);
    DWORD written = 0;
    WriteFile(Console, text.data(), (DWORD)text.size(), &written, nullptr);
    // A frame that reached the buffer's bottom scrolled it: its first line is now higher up.
    if (GetConsoleScreenBufferInfo(Console, &info)) {
        int top = info.dwCursorPosition.Y - (int)lines.size();
        Origin.Y = (SHORT)(top > 0 ? top : 0);
    }
}

// A block of plain lines: the time, then the body.
void WriteBlock(void) {
    std::vector<std::string> lines;
    AddBody(&lines);
    fprintf(Out, "%7.1f s  %u exchange%s answered\n", Elapsed() / 1000.0, (unsigned)Outcome->exchanges,
            Outcome->exchanges == 1 ? "" : "s");
    for (const std::string& line : lines) fprintf(Out, "%s\n", line.c_str());
    fputc('\n', Out);
    fflush(Out);
}

// Sleeps |milliseconds| in pieces, ending early when asked to stop.
void Pause(uint32_t milliseconds) {
    while (milliseconds > 0 && !StopAsked) {
        DWORD piece = milliseconds < kSleepSlice ? milliseconds : kSleepSlice;
        Sleep(piece);
        milliseconds -= piece;
    }
}

}  // namespace

std::vector<LiveKey> CollectLiveKeys(void) {
    std::vector<LiveKey> keys;
    for (int d = 1; d <= kDeviceCount; ++d) {
        if (!((ConfiguredMask >> (d - 1)) & 1u)) continue;
        for (int i = 0; i < kControlCount; ++i) {
            const MappingEntry* entry = &MappingTable[d][i];
            if (entry->sourceOffset == 0) continue;
            LiveKey key = {};
            key.device = d;
            key.control = i;
            key.fourWay = (PovSwitchMask >> (d - 1)) & 1u;
            key.entry = *entry;
            keys.push_back(key);
        }
    }
    return keys;
}

int RunLive(const LiveRequest* request, FILE* out) {
    static LiveOutcome outcome;
    outcome = LiveOutcome{};
    Request = request;
    Outcome = &outcome;
    Out = out;
    outcome.reports.assign(kDeviceCount + 1, DeviceReport{});
    if (request->watch) {
        BeginWatch(&outcome.watch, request->from, request->to);
        memset(MappingTable, 0, sizeof MappingTable);  // the table is --watch's buffers alone
    } else {
        outcome.keys = CollectLiveKeys();
    }

    // Nothing the link says may reach a log file or a box; the link has a name of its own.
    CloseLogFile();
    SayErrorInstead = NoteLinkError;
    OnSimulatorWindowGone = NoteSimulatorGone;
    LinkNameNumber = kLiveLinkNumber;
    SimulatorWindow = nullptr;
    RunEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(StopOnControl, TRUE);
    DWORD mode = 0;
    Console = GetStdHandle(STD_OUTPUT_HANDLE);
    OnConsole = !request->json && out == stdout && Console != nullptr && Console != INVALID_HANDLE_VALUE &&
                GetConsoleMode(Console, &mode);
    fflush(out);

    StartedAt = GetTickCount();
    uint32_t limit = request->seconds * 1000u;
    uint32_t lastShown = 0, nextBlock = kBlockSpacing, blockExchanges = 0;
    int shownOnce = 0;
    for (;;) {
        uint32_t pollStarted = Elapsed();
        if (StopAsked || (limit != 0 && pollStarted >= limit)) break;
        FollowSimulatorWindow();
        if (SimulatorWindow != nullptr) {
            OpenLink();
            if (request->watch) {
                ReadSpan();
            } else {
                ReadKeys();
            }
        }
        uint32_t now = Elapsed();
        if (OnConsole && (!shownOnce || now - lastShown >= kRedrawSpacing)) {
            DrawFrame();
            lastShown = now;
            shownOnce = 1;
        } else if (!OnConsole && !request->json && now >= nextBlock) {
            // Blocks begin with the first values: a run that waits says so once, not every second.
            if (outcome.exchanges != 0) WriteBlock();
            blockExchanges = outcome.exchanges;
            while (nextBlock <= now) nextBlock += kBlockSpacing;
        }
        uint32_t spent = Elapsed() - pollStarted;
        uint32_t wait = spent < request->pollPeriod ? request->pollPeriod - spent : 0;
        if (limit != 0) {
            uint32_t at = Elapsed();
            uint32_t left = at < limit ? limit - at : 0;
            if (wait > left) wait = left;
        }
        Pause(wait);
    }
    outcome.seconds = Elapsed() / 1000.0;
    CloseLink();

    if (OnConsole) {
        DrawFrame();
    } else if (!request->json && outcome.exchanges != blockExchanges) {
        WriteBlock();  // the last values, unless the last block showed them
    }
    if (request->json) {
        PrintLiveJson(request, &outcome, out);
    } else {
        PrintLiveEnd(request, &outcome, out);
    }
    fflush(out);
    // A console of its own (the tray menu's "Live values", a double-click) closes as the process
    // ends, and the end with it: it stays until the user has read it.
    DWORD attached[2];
    if (OnConsole && GetConsoleProcessList(attached, 2) == 1) {
        fputs("\nPress Enter to close this window.", out);
        fflush(out);
        for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {
        }
    }
    SetConsoleCtrlHandler(StopOnControl, FALSE);
    if (RunEnded != nullptr) SetEvent(RunEnded);
    return outcome.exchanges != 0 ? kLiveExitRead : kLiveExitNoSimulator;
}
