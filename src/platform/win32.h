// The one door to the operating system. On Windows it is <windows.h>; on Linux it is our own
// declaration of the small Win32 subset the system uses, which the unit tests' fakes implement.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// timeBeginPeriod and timeEndPeriod, which the lean <windows.h> leaves out.
#include <mmsystem.h>
// The notification area and opening files (Shell_NotifyIconA, ShellExecuteA), and COM, which the
// shell's file opening may use; the lean <windows.h> leaves both headers out.
#include <objbase.h>
#include <shellapi.h>
// LoadIconMetric, the notification area's icon at the size the system shows it.
#include <commctrl.h>
#else
#include "platform/win32_linux.h"
#endif
