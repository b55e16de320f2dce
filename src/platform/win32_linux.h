// Declarations of the Win32 subset this system calls, for native (Linux) builds only. Written
// from the documented types and values; the functions are provided by tests/fakes/. On Windows
// this file is never included: the toolchain's <windows.h> is used instead.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// BOOL is an int, not a bool: a call may report success with any non-zero value, so test results
// for non-zero rather than comparing them with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits, where Linux's unsigned long has 64, so that struct layouts and values such as
// (DWORD)-11 keep the width the Win32 calls expect.
typedef uint32_t DWORD;
// LONG is held to 32 bits for the same reason, and HRESULT is built on it. A literal such as
// 0x80010106L cast to it therefore comes out negative, which is what FAILED tests for.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef unsigned int UINT;
typedef char CHAR;
typedef uint16_t ATOM;
// Message parameters are pointer-sized, so a handle or a pointer fits in either one; LPARAM and
// LRESULT are signed.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t WCHAR;  // 16 bits on Windows; here only ASCII names pass through it
typedef const WCHAR* PCWSTR;
typedef DWORD* LPDWORD;
typedef SIZE_T* PSIZE_T;
typedef void* PVOID;

typedef void* HANDLE;
// Each handle kind is its own incomplete struct, so an HWND, an HMENU and an HICON never convert
// into one another by accident, while HANDLE stays a plain void pointer.
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
// HMODULE and HINSTANCE are one type, as are HCURSOR and HICON, so either name may be passed where
// the other is declared.
typedef HINSTANCE HMODULE;
struct HMENU__;
typedef HMENU__* HMENU;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;

// GetProcAddress returns this type, or null when the name is not exported. Cast it to the
// function's real type before calling it.
typedef INT_PTR (*FARPROC)(void);
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*PHANDLER_ROUTINE)(DWORD);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
// Only declared, so only a pointer to it can exist; nothing here can fill one in, and WriteFile is
// given a null one.
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

struct RECT {
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;

struct POINT {
    LONG x, y;
};

struct COORD {
    SHORT X, Y;
};

struct SMALL_RECT {
    SHORT Left, Top, Right, Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// ShowWarningBox zero-fills this with {} and sets only cbSize, hwnd and dwFlags, so uCount and
// dwTimeout stay 0.
struct FLASHWINFO {
    UINT cbSize;
    HWND hwnd;
    DWORD dwFlags;
    UINT uCount;
    DWORD dwTimeout;
};

// LowPart comes first, so on a little-endian machine the two halves overlay QuadPart's low and
// high words. Here they are reached through .u.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
};

struct SRWLOCK {
    void* Ptr;
};
typedef SRWLOCK* PSRWLOCK;
// A lock starts out as SRWLOCK_INIT, a null pointer, before its first acquire.
#define SRWLOCK_INIT {nullptr}

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// An integer resource id travels in the low 16 bits of a pointer: IDC_ARROW is the pointer value
// 32512, not a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Packs two words into one wParam, low then high: MAKEWPARAM(0x12, 3) is 0x00030012, and LOWORD
// and HIWORD recover 0x12 and 3. WM_COMMAND carries the command id low and the notification code,
// such as BN_CLICKED, high.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h)) << 16))

// Errors
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TIMEOUT 1460L

// Files
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
// All bits are set, so compare the whole value against it before testing any flag; otherwise a
// failed lookup would seem to have FILE_ATTRIBUTE_DIRECTORY and every other bit.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4

// File mappings
#define PAGE_READWRITE 0x04
// A view may ask only for the access the mapping's protection allows; PAGE_READWRITE admits both
// FILE_MAP_READ and FILE_MAP_WRITE.
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004

// Libraries
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
// The LOAD_LIBRARY_SEARCH_ flags combine with one another, but LoadLibraryExA refuses them
// together with LOAD_WITH_ALTERED_SEARCH_PATH.
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// Messages and windows
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ENDSESSION 0x0016
#define WM_CONTEXTMENU 0x007B
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
// WM_USER and WM_APP are the bases for a window's private messages; RegisterWindowMessageA hands
// out ones shared between processes instead.
#define WM_USER 0x0400
#define WM_APP 0x8000
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_MINIMIZE 0x20000000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWMINNOACTIVE 7
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDOK 1
#define BN_CLICKED 0
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
// With MF_BYCOMMAND, DeleteMenu reads its position as a command id such as SC_CLOSE, not as an
// index into the menu.
#define SC_CLOSE 0xF060
#define MF_BYCOMMAND 0x00000000L

// Message boxes and beeps
#define MB_OK 0x00000000L
// Two names for one icon: both have the same value.
#define MB_ICONWARNING 0x00000030L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_TOPMOST 0x00040000L
// Zero, so a FLASHWINFO with these flags stops the flashing; ShowWarningBox sends it once the box
// has been answered.
#define FLASHW_STOP 0
#define FLASHW_TRAY 0x00000002
#define FLASHW_TIMERNOFG 0x0000000C

// Consoles
#define STD_INPUT_HANDLE ((DWORD)-10)
// The standard handles are named by small negative numbers cast to DWORD: (DWORD)-11 is
// 0xFFFFFFF5.
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define ENABLE_PROCESSED_INPUT 0x0001
#define ENABLE_LINE_INPUT 0x0002
#define ENABLE_ECHO_INPUT 0x0004
#define ENABLE_INSERT_MODE 0x0020
#define ENABLE_QUICK_EDIT_MODE 0x0040
#define ENABLE_EXTENDED_FLAGS 0x0080
#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2
#define CTRL_LOGOFF_EVENT 5
#define CTRL_SHUTDOWN_EVENT 6

// --- kernel: the error mode ---
#define SEM_FAILCRITICALERRORS 0x0001
// Returns the mode in force before the call, which can be kept and restored later.
UINT SetErrorMode(UINT mode);

// --- kernel: modules, files, attributes, profiles ---
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
DWORD GetFileAttributesA(LPCSTR fileName);
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);
// Returns the count of characters copied, without the terminating null. A result of size - 1 means
// the value was cut to fit.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                               DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Failure is reported as INVALID_HANDLE_VALUE, not as null, unlike CreateFileMappingA and
// CreateEventA, which return null.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE object);
// Holds the calling thread's latest error, so read it straight after the failing call, before any
// other call can overwrite it.
DWORD GetLastError(void);
void SetLastError(DWORD code);

// --- kernel: time and threads ---
DWORD GetTickCount(void);
// The counter runs in ticks of the rate that QueryPerformanceFrequency gives; seconds are count /
// frequency, read through QuadPart.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);
DWORD GetCurrentProcessId(void);
// An exclusive acquire must be paired with a release on the same thread, and the lock is not
// recursive: acquiring it twice on one thread blocks.
void AcquireSRWLockExclusive(PSRWLOCK lock);
void ReleaseSRWLockExclusive(PSRWLOCK lock);

// --- kernel: atoms, mappings ---
ATOM GlobalAddAtomA(LPCSTR name);
// GlobalAddAtomA raises the count of an existing name rather than adding a second copy, so each
// add needs its own delete.
ATOM GlobalDeleteAtom(ATOM atom);
// Given INVALID_HANDLE_VALUE as the file, the mapping is backed by the paging file. The size is
// split into its high and low DWORDs. Opening a name that already exists returns that mapping, and
// GetLastError then reports ERROR_ALREADY_EXISTS.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                          DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);

// --- kernel: other processes ---
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// The size is passed in as the buffer's capacity and comes back as the number of characters
// written, without the null; PROCESS_QUERY_LIMITED_INFORMATION is enough access for this call.
BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR name, LPDWORD size);

// --- kernel: named objects ---
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);

// --- kernel: events and waits ---
#define INFINITE 0xFFFFFFFFu
// A wait returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. INFINITE, the timeout that never
// expires, has the same bits as WAIT_FAILED but plays a different role.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// --- kernel: libraries ---
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HMODULE GetModuleHandleA(LPCSTR moduleName);
BOOL SetDllDirectoryA(LPCSTR pathName);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
HANDLE GetCurrentProcess(void);
BOOL FreeLibrary(HMODULE module);

// --- kernel: consoles ---
BOOL AllocConsole(void);
BOOL FreeConsole(void);
HWND GetConsoleWindow(void);
HANDLE GetStdHandle(DWORD which);
BOOL SetConsoleMode(HANDLE console, DWORD mode);
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size);
BOOL SetConsoleTitleA(LPCSTR title);
BOOL GetConsoleMode(HANDLE console, LPDWORD mode);
BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info);
BOOL SetConsoleCursorPosition(HANDLE console, COORD position);
// Returns the number of attached processes; a result larger than count means the buffer was too
// small and only its first entries are filled.
DWORD GetConsoleProcessList(LPDWORD processIds, DWORD count);

// --- user: windows, messages, timers ---
UINT RegisterWindowMessageA(LPCSTR name);
// Returns 0 on failure or timeout, and the window's answer arrives through result.
// SMTO_ABORTIFHUNG gives up at once on a window that has stopped answering.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, PDWORD_PTR result);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL MessageBeep(UINT type);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL ShowWindow(HWND window, int command);
// Returns 0 for WM_QUIT and -1 on error, so a loop written as while (GetMessageA(...)) would run
// forever on an error; the test has to be > 0.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
// With a null TIMERPROC each period posts WM_TIMER to the window, and the timer's id is passed
// back as wParam.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
BOOL IsWindow(HWND window);
BOOL DestroyWindow(HWND window);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs its own modal message loop on the calling thread, so that thread's timer messages keep
// being dispatched while the box is up.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL FlashWindowEx(FLASHWINFO* info);
BOOL IsIconic(HWND window);
BOOL IsWindowVisible(HWND window);
int GetClassNameA(HWND window, LPSTR className, int maxCount);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// SWP_NOMOVE | SWP_NOSIZE leaves the position and size alone and changes only the z-order, for
// example to HWND_TOPMOST.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);

// --- kernel: processes of our own ---
#define CREATE_NO_WINDOW 0x08000000
#define CREATE_NEW_CONSOLE 0x00000010
#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100
// GetExitCodeProcess reports this value while the process runs, so a process that really exits
// with 259 cannot be told apart from a running one.
#define STILL_ACTIVE 259
// cb must be set to sizeof the struct. dwFlags decides which fields count: STARTF_USESHOWWINDOW
// makes wShowWindow count, and STARTF_USESTDHANDLES makes the three standard handles count.
struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;
// The command line is writable (LPSTR), because CreateProcessA may change the buffer it is given;
// a string literal must not be passed there.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// A process created with this flag runs nothing until ResumeThread is called on its hThread.
#define CREATE_SUSPENDED 0x00000004
DWORD ResumeThread(HANDLE thread);

// --- kernel: what a child process inherits ---
#define EXTENDED_STARTUPINFO_PRESENT 0x00080000
// With inheritHandles TRUE, this attribute limits what the child inherits to the handles it lists,
// and EXTENDED_STARTUPINFO_PRESENT tells CreateProcessA that it was given a STARTUPINFOEXA.
#define PROC_THREAD_ATTRIBUTE_HANDLE_LIST 0x00020002
struct PROC_THREAD_ATTRIBUTE_LIST;  // opaque: the caller gives the memory, the system lays it out
typedef PROC_THREAD_ATTRIBUTE_LIST* LPPROC_THREAD_ATTRIBUTE_LIST;
struct STARTUPINFOEXA {
    STARTUPINFOA StartupInfo;
    LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList;
};
// First called with a null list to learn the size it needs, failing with
// ERROR_INSUFFICIENT_BUFFER, then again on memory of that size. A list that was set up is later
// freed with DeleteProcThreadAttributeList.
BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags, PSIZE_T size);
BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute, PVOID value,
                               SIZE_T size, PVOID previousValue, PSIZE_T returnSize);
void DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list);

// --- kernel: job objects ---
#define JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE 0x00002000
// Only the one class is declared, and it goes with JOBOBJECT_EXTENDED_LIMIT_INFORMATION, passed
// with its sizeof. JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE ends the job's processes when the last
// handle to the job is closed.
enum JOBOBJECTINFOCLASS { JobObjectExtendedLimitInformation = 9 };
struct JOBOBJECT_BASIC_LIMIT_INFORMATION {
    LARGE_INTEGER PerProcessUserTimeLimit;
    LARGE_INTEGER PerJobUserTimeLimit;
    DWORD LimitFlags;
    SIZE_T MinimumWorkingSetSize;
    SIZE_T MaximumWorkingSetSize;
    DWORD ActiveProcessLimit;
    ULONG_PTR Affinity;
    DWORD PriorityClass;
    DWORD SchedulingClass;
};
struct IO_COUNTERS {
    uint64_t ReadOperationCount, WriteOperationCount, OtherOperationCount;
    uint64_t ReadTransferCount, WriteTransferCount, OtherTransferCount;
};
struct JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
    JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
    IO_COUNTERS IoInfo;
    SIZE_T ProcessMemoryLimit;
    SIZE_T JobMemoryLimit;
    SIZE_T PeakProcessMemoryUsed;
    SIZE_T PeakJobMemoryUsed;
};
HANDLE CreateJobObjectA(LPSECURITY_ATTRIBUTES security, LPCSTR name);
BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD size);
BOOL AssignProcessToJobObject(HANDLE job, HANDLE process);

// --- user: menus, the cursor, icons, system metrics ---
#define MF_STRING 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_SEPARATOR 0x00000800L
#define TPM_LEFTALIGN 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
// TPM_RETURNCMD makes TrackPopupMenu return the chosen command id, or 0 when the menu is
// dismissed, and TPM_NONOTIFY keeps it from sending notifications for the selection.
#define TPM_RETURNCMD 0x0100L
#define SM_MENUDROPALIGNMENT 40
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define MSGFLT_ALLOW 1
struct CHANGEFILTERSTRUCT;
typedef CHANGEFILTERSTRUCT* PCHANGEFILTERSTRUCT;
HMENU CreatePopupMenu(void);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND window, const RECT* rect);
BOOL DestroyMenu(HMENU menu);
BOOL SetForegroundWindow(HWND window);
BOOL GetCursorPos(POINT* point);
int GetSystemMetrics(int index);
BOOL DestroyIcon(HICON icon);
// MSGFLT_ALLOW lets the message through to this window from processes of lower integrity;
// changeFilter may be null.
BOOL ChangeWindowMessageFilterEx(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT changeFilter);

// --- shell: the notification area, opening files ---
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
// cbSize must be set, and uFlags (NIF_MESSAGE, NIF_ICON, NIF_TIP) decides which of
// uCallbackMessage, hIcon and szTip are read. szTip holds at most 127 characters and its null.
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    // uTimeout and uVersion share one field's storage.
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
};
typedef NOTIFYICONDATAA* PNOTIFYICONDATAA;
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
// The returned HINSTANCE is really an integer: a value above 32 means success, and anything else
// is an error code.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);

// --- COM, which the shell's file opening may need ---
typedef LONG HRESULT;
// The sign bit alone marks failure, so S_FALSE counts as success for SUCCEEDED just as S_OK does.
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// CoInitializeEx returns this when the thread already runs COM in another mode. Only a successful
// call, S_FALSE included, is balanced by CoUninitialize.
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize(void);

// --- common controls: icons at the size the system shows them ---
#define LIM_SMALL 0
HRESULT LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon);

// --- winmm: the system timer's resolution ---
typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
// Each timeBeginPeriod must be matched by a timeEndPeriod with the same period.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
