// The entry point: derive the base name, register the class, create the hidden window and run
// the message loop until the window is gone.
#include "config/paths.h"
#include "log/log.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

static const char kClassName[] = "Quillmere";

HWND OwnWindow;

static int RegisterMainClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, kClassName);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = kClassName;
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    (void)commandLine;  // the program reads no command line
    (void)showCommand;  // it always shows itself minimized and inactive

    // As the SetErrorMode page advises for every program: a critical error (a damaged driver
    // library, a dependency of it missing) fails the call that met it instead of holding the
    // program in a system box before the log line that explains it. Children inherit the mode:
    // the checker the menu runs gets it too.
    SetErrorMode(SEM_FAILCRITICALERRORS);

    // A path cut to fit would name other files: the configuration and the log are not looked
    // for at all then. The path read here names the copy's mark too.
    if (!DeriveBaseName(instance)) {
        ShowWarningBox(PATH_TOO_LONG_TEXT);
        return 1;
    }

    // Before anything of the first copy's is touched: its devices, its configuration, its log.
    if (AnotherCopyRuns()) {
        ShowWarningBox(ALREADY_RUNNING_TEXT);
        return 0;
    }

    if (previous == nullptr && !RegisterMainClass(instance)) {
        MessageBeep(MB_ICONEXCLAMATION);
        ReleaseCopyMark();
        return 1;
    }

    // WM_CREATE loads the configuration and starts both timers before this call returns.
    HWND window = CreateWindowExA(0, kClassName, kClassName, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, 0,
                                  200, 50, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        MessageBeep(MB_ICONASTERISK);
        ReleaseCopyMark();
        return 2;
    }
    OwnWindow = window;
    BoxOwner = window;
    EndOnConsoleClose();
    ShowWindow(window, SW_SHOWMINNOACTIVE);

    MSG message = {};
    for (;;) {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) break;  // WM_QUIT
        if (got == -1) {
            // The queue itself failed; looping on would spin for ever on the same error. The
            // program ends as a close ends it, so the devices, the link and the log are given
            // back and the window and its timers go with it.
            MainWindowProc(window, WM_CLOSE, 0, 0);
            message.wParam = 0;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    // The close ran a shutdown already; this one closes the console its closing banner opened.
    // After the session's end or the console's close the whole shutdown ran before the system was
    // answered, and this one does nothing: the system may be ending the process by now.
    Shutdown();
    ReleaseCopyMark();
    return (int)message.wParam;
}
