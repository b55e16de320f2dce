// The subcommands of wintest.exe. Each takes the arguments after its name and returns the
// process exit code: 0 done, 1 the thing waited for or asked about was not there, 2 bad usage.
#pragma once

int RunWatchBoxes(int argc, char** argv);
int RunClose(int argc, char** argv);
int RunWait(int argc, char** argv);
int RunReadConsole(int argc, char** argv);
int RunFindPid(int argc, char** argv);
int RunProcStats(int argc, char** argv);
int RunVersionInfo(int argc, char** argv);
int RunFindAtom(int argc, char** argv);
int RunEndSession(int argc, char** argv);
int RunFindWindow(int argc, char** argv);
int RunTrayIcon(int argc, char** argv);
int RunOpenTrayMenu(int argc, char** argv);
int RunMenuKey(int argc, char** argv);
int RunScreenshot(int argc, char** argv);
int RunWindowShown(int argc, char** argv);
