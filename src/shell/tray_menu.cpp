// The tray icon's menu: show or hide the console, open the log, the configuration or the
// program's folder, check the configuration, see the live values, exit. Every path it opens or runs is made from the
// program's own path (the base name), never from anything a user or a file could write: the
// files are opened by full path with the shell's "open", and the checker is the
// quillmere-check.exe beside the program, its command line the two quoted paths alone (a Windows
// path holds no quote).
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/paths.h"
#include "log/log.h"
#include "log/log_line.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

enum {
    kCommandShowConsole = 1,
    kCommandHideConsole,
    kCommandOpenLog,
    kCommandOpenConfiguration,
    kCommandOpenFolder,
    kCommandCheckConfiguration,
    kCommandExit,
    kCommandLiveValues,
};

// A check runs for a fraction of a second even on a large file; one that has not ended by then
// has hung, and its report would never come.
const DWORD kCheckTimeLimit = 10000;  // milliseconds

const char kCheckerName[] = "quillmere-check.exe";
static_assert(sizeof kCheckerName <= kPathSize - kProgramPathSize + 1, "the checker's path fits beside the program");

int MenuOpen;             // the menu is up: a second click opens no second one over it
HANDLE CheckProcess;      // the check running, or null
HANDLE CheckJob;          // the job it runs in, the only handle to it; null when it runs in none
DWORD CheckStartedAt;     // GetTickCount at its start
int CheckEnding;          // the program has ended it (its time ran out); its end is awaited
int ComState;             // 0: not tried; 1: initialized here (to be undone); -1: not ours

// The memory of the attribute list that names the one handle the check inherits. Its size is the
// system's to say; one attribute takes a few dozen bytes on every Windows.
union {
    void* alignment;
    unsigned char bytes[256];
} AttributeListSpace;

// The program's folder, its last backslash kept ("C:\Quillmere\"), or "" for the current one.
void FormatProgramFolder(char* out) {
    snprintf(out, kPathSize, "%.*s", (int)FileNameStart(BaseName), BaseName);
}

// A failure of something the user asked for from the menu: a line in the log and a box, which
// leaves the timer ticks running (the feed goes on while it is up).
// |format| is one of the log's Format...Text functions, which |args| complete.
template <typename... Params, typename... Args>
void SayMenuFailure(int (*format)(char*, size_t, Params...), Args... args) {
    char text[kLogTextSize];
    format(text, sizeof text, args...);
    LogLine(text);
    ShowWarningBox(text);
}

const char* DescribeOpenFailure(INT_PTR code) {
    switch (code) {
    case 0: return "Windows ran out of memory or resources";
    case 2: return "the file was not found";
    case 3: return "the folder was not found";
    case 5: return "access was denied";
    case 31: return "no program is set to open such a file";
    default: return "Windows could not open it";
    }
}

// Opens |path| as a double-click in Explorer would. The shell may hand the work to extensions
// that need COM in a single-threaded apartment, which its documentation asks the caller to set
// up first; this thread has a message loop, as such an apartment wants.
void OpenWithShell(HWND window, const char* path) {
    if (ComState == 0) {
        HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ComState = SUCCEEDED(result) ? 1 : -1;
    }
    INT_PTR code = (INT_PTR)ShellExecuteA(window, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    if (code <= 32) SayMenuFailure(FormatMenuOpenFailedText, path, DescribeOpenFailure(code), (int)code);
}

void OpenProgramFile(HWND window, const char* ending) {
    char path[kPathSize];
    if (!FormatProgramFile(path, ending)) return;
    OpenWithShell(window, path);
}

int FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A job that ends its processes when its last handle, the program's own, is closed: so the check
// is ended at every end of the program, a crash of it included, as the system closes a process's
// handles when it goes. Null when none can be had.
HANDLE MakeCheckJob(void) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Ends the check, once: its job's close ends it, or without a job the program ends the process.
// The end comes a moment later; WatchConfigurationCheck waits for it.
void EndConfigurationCheck(void) {
    if (CheckEnding) return;
    CheckEnding = 1;
    if (CheckJob != nullptr) {
        CloseHandle(CheckJob);
        CheckJob = nullptr;
    } else {
        TerminateProcess(CheckProcess, 1);
    }
}

// Runs quillmere-check on the configuration, hidden, its output going to the report file beside
// the configuration; WatchConfigurationCheck opens the report once it has ended. A console
// program run from here would open a console window that closes, report and all, as it ends.
//
// The checker is started suspended and put in a job before it runs (MakeCheckJob). Where no job
// can be had it runs without one, ended by the program itself at its time limit and its end: a
// program started in a job of a launcher's cannot put its children in a job of its own before
// Windows 8 (no nested jobs), and a user there gets the same check. Of the program's handles the
// checker inherits the report's alone.
void StartConfigurationCheck(void) {
    if (CheckProcess != nullptr) return;
    char folder[kPathSize], checker[kPathSize], report[kPathSize], ini[kPathSize];
    char command[2 * kPathSize + 8];
    FormatProgramFolder(folder);
    if (snprintf(checker, sizeof checker, "%s%s", folder, kCheckerName) >= (int)sizeof checker ||
        !FormatProgramFile(report, kCheckReportEnding) || !FormatProgramFile(ini, kIniEnding)) {
        return;  // a path this long is refused at the start already
    }
    snprintf(command, sizeof command, "\"%s\" \"%s\"", checker, ini);

    // The report file is handed to the checker as its standard output and error, so it must be
    // inheritable, and the checker must inherit handles: this one alone, named in the list.
    SECURITY_ATTRIBUTES inherit = {};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE output = CreateFileA(report, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        SayMenuFailure(FormatMenuWriteFailedText, report, (unsigned long)GetLastError());
        return;
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list = (LPPROC_THREAD_ATTRIBUTE_LIST)(void*)AttributeListSpace.bytes;
    SIZE_T listSize = sizeof AttributeListSpace.bytes;
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
        DWORD error = GetLastError();
        CloseHandle(output);
        SayMenuFailure(FormatMenuRunFailedText, checker, (unsigned long)error);
        return;
    }
    // |output| is read where it lies when the process is made: it outlives the list.
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &output, sizeof output, nullptr,
                                   nullptr)) {
        DWORD error = GetLastError();
        DeleteProcThreadAttributeList(list);
        CloseHandle(output);
        SayMenuFailure(FormatMenuRunFailedText, checker, (unsigned long)error);
        return;
    }
    STARTUPINFOEXA startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process = {};
    // The checker by its full path, never searched for; no console window of its own.
    BOOL started = CreateProcessA(checker, command, nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                  folder[0] != '\0' ? folder : nullptr, &startup.StartupInfo, &process);
    DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    CloseHandle(output);  // the checker holds its own copy; the report closes with it
    if (!started) {
        SayMenuFailure(FormatMenuRunFailedText, checker, (unsigned long)error);
        return;
    }
    CheckProcess = process.hProcess;
    CheckEnding = 0;
    CheckJob = MakeCheckJob();
    if (CheckJob != nullptr && !AssignProcessToJobObject(CheckJob, process.hProcess)) {
        CloseHandle(CheckJob);
        CheckJob = nullptr;
    }
    if (ResumeThread(process.hThread) == (DWORD)-1) {
        error = GetLastError();
        EndConfigurationCheck();
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CheckProcess = nullptr;
        SayMenuFailure(FormatMenuRunFailedText, checker, (unsigned long)error);
        return;
    }
    CloseHandle(process.hThread);
    CheckStartedAt = GetTickCount();
}

// Opens quillmere-check --live on the configuration in a console window of its own, which the user
// ends there (Ctrl+C or its close); the program neither waits for it nor holds on to it.
void StartLiveValues(void) {
    char folder[kPathSize], checker[kPathSize], ini[kPathSize];
    char command[2 * kPathSize + 16];
    FormatProgramFolder(folder);
    if (snprintf(checker, sizeof checker, "%s%s", folder, kCheckerName) >= (int)sizeof checker ||
        !FormatProgramFile(ini, kIniEnding)) {
        return;  // a path this long is refused at the start already
    }
    snprintf(command, sizeof command, "\"%s\" --live \"%s\"", checker, ini);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(checker, command, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        folder[0] != '\0' ? folder : nullptr, &startup, &process)) {
        SayMenuFailure(FormatMenuRunFailedText, checker, (unsigned long)GetLastError());
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void RunMenuCommand(HWND window, int command) {
    char folder[kPathSize];
    switch (command) {
    case kCommandShowConsole: ShowConsoleWindow(1); break;
    case kCommandHideConsole: ShowConsoleWindow(0); break;
    case kCommandOpenLog: OpenProgramFile(window, kLogEnding); break;
    case kCommandOpenConfiguration: OpenProgramFile(window, kIniEnding); break;
    case kCommandOpenFolder:
        FormatProgramFolder(folder);
        OpenWithShell(window, folder[0] != '\0' ? folder : ".");
        break;
    case kCommandCheckConfiguration: StartConfigurationCheck(); break;
    case kCommandLiveValues: StartLiveValues(); break;
    // The orderly close, as the taskbar button's Close gives it.
    case kCommandExit: PostMessageA(window, WM_CLOSE, 0, 0); break;
    default: break;  // the menu was dismissed
    }
}

}  // namespace

void OpenTrayMenu(HWND window) {
    if (MenuOpen) return;
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    MenuOpen = 1;
    char log[kPathSize], ini[kPathSize];
    int haveLog = FormatProgramFile(log, kLogEnding) && FileExists(log);
    int haveIni = FormatProgramFile(ini, kIniEnding) && FileExists(ini);
    // A terminal's tab is shown and hidden by the terminal: no item for it.
    enum ConsoleShowing console = ReadConsoleShowing();
    if (console == kConsoleShown) AppendMenuA(menu, MF_STRING, kCommandHideConsole, "&Hide console");
    if (console == kConsoleHidden) AppendMenuA(menu, MF_STRING, kCommandShowConsole, "&Show console");
    if (console == kConsoleShown || console == kConsoleHidden) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | (haveLog ? 0u : MF_GRAYED), kCommandOpenLog, "Open &log");
    AppendMenuA(menu, MF_STRING | (haveIni ? 0u : MF_GRAYED), kCommandOpenConfiguration, "Open &configuration");
    AppendMenuA(menu, MF_STRING, kCommandOpenFolder, "Open &folder");
    AppendMenuA(menu, MF_STRING | (CheckProcess != nullptr ? MF_GRAYED : 0u), kCommandCheckConfiguration,
                "Chec&k configuration");
    AppendMenuA(menu, MF_STRING, kCommandLiveValues, "Live &values");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCommandExit, "E&xit");

    // As TrackPopupMenu's documentation asks of a notification icon's menu: the owner in the
    // foreground first, or the menu stays up when the user clicks elsewhere; a message posted
    // after it, or the next time the menu opens it closes at once.
    POINT at = {};
    GetCursorPos(&at);
    SetForegroundWindow(window);
    UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    int command = (int)TrackPopupMenu(menu, align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                      at.x, at.y, 0, window, nullptr);
    PostMessageA(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // The menu is gone: a box the command may show leaves the icon's menu usable meanwhile.
    MenuOpen = 0;
    RunMenuCommand(window, command);
}

void WatchConfigurationCheck(HWND window) {
    if (CheckProcess == nullptr) return;
    HANDLE process = CheckProcess;
    DWORD waited = WaitForSingleObject(process, 0);
    if (waited == WAIT_TIMEOUT) {
        // Past its time it is ended, and looked at again until it has gone: a next check must not
        // start while this one still holds the report file open.
        if (GetTickCount() - CheckStartedAt >= kCheckTimeLimit) EndConfigurationCheck();
        return;
    }
    // Done with it before anything below runs a box's loop, whose ticks come back here.
    CheckProcess = nullptr;
    DWORD exitCode = STILL_ACTIVE;
    if (waited == WAIT_OBJECT_0) GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
    if (CheckJob != nullptr) CloseHandle(CheckJob);  // nothing left in it to end
    CheckJob = nullptr;

    char report[kPathSize];
    if (!FormatProgramFile(report, kCheckReportEnding)) return;
    if (CheckEnding) {
        SayMenuFailure(FormatCheckTimedOutText, (unsigned long)(kCheckTimeLimit / 1000), report);
    } else if (waited != WAIT_OBJECT_0 || exitCode > 2) {
        // Its exit codes are 0 to 2, with a whole report each; anything else ended it early.
        SayMenuFailure(FormatCheckFailedText, (unsigned long)exitCode, report);
    } else {
        OpenWithShell(window, report);
    }
}

void CloseTrayMenu(void) {
    // A check still running is ended with the program: a hung one would keep the report file open
    // and fail the next run's check.
    if (CheckProcess != nullptr) {
        EndConfigurationCheck();
        CloseHandle(CheckProcess);
        CheckProcess = nullptr;
    }
    if (ComState == 1) CoUninitialize();
    ComState = 0;
}
